// Windows composes dead keys in the keyboard layout itself, with no table of ours to leave
// out.
#include "host/compose_table.h"

ComposeTableLeftOut::ComposeTableLeftOut() = default;

ComposeTableLeftOut::~ComposeTableLeftOut() = default;
