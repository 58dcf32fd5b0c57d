#pragma once

// Identifiers of the program's resources.
#define IDI_AGENDA_QUELMAR 101
