#pragma once

class Pestanas;

// What screen readers see of the tab strip: a page tab list with one named tab per visible tab,
// the one shown selected; pressing a tab shows it.
void instalarAccesibilidadPestanas();
// The tabs changed (another set, or another one shown): readers are told.
void avisarPestanas(Pestanas* tira);
