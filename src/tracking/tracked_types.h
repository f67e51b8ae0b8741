// The table of watched contact properties. Every per-type loop of the plug-in
// runs over its rows in table order.
#pragma once

// Rows arrive with change tracking; until then the per-type loops are empty.
constexpr int TRACKED_TYPE_COUNT = 0;
