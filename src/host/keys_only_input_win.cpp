// Windows composes dead keys in the keyboard layout itself, with no table or locale of ours
// to leave out.
#include "host/keys_only_input.h"

KeysOnlyInputMethod::KeysOnlyInputMethod() = default;

KeysOnlyInputMethod::~KeysOnlyInputMethod() = default;
