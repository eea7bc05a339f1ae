#pragma once
// The settings store's read path as it was before the store was kept in
// memory, for the benchmark's side-by-side figures only: every query
// re-read and re-parsed the whole file, each parsed value compared with
// every earlier one, and opening each component of the key path read it
// again.
#include "platform/plat_types.h"

// reg_get_float as it was: the product key's value, or `def`.
float before_reg_get_float(const char* name, float def);
