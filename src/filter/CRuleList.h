#pragma once

#include "CFilterElement.h"
#include "records/COwnedList.h"

// An ordered list of rules that owns them; copying the list copies every rule.
class CRuleList : public COwnedList<CFilterElement> {};
