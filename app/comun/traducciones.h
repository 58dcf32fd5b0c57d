#pragma once

// Spanish as the default locale and Qt's own texts (dialog buttons, file dialogs, the calendar)
// in Spanish: a copy shipped beside the program first, then Qt's own folder. Installed once;
// true when the translation was found.
bool instalarTraducciones();
