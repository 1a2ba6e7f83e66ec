#pragma once

// The four rule lists as the filter list and the Filter Setup dialog know
// them; the numbers are the list kinds the views store.
enum class CRuleListKind : int { Subject = 0, Sender = 1, Header = 2, Friends = 3 };
