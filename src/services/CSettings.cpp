#include "CSettings.h"

#include "CProfileStore.h"

// Placeholder until the settings table is implemented.
void CSettings::LoadSettings(const CProfileStore&) {}
void CSettings::SaveSettings(CProfileStore&) const {}
