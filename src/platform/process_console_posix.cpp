/*
 * Leaves the console exactly as the program found it.
 */
#include "platform/process_console.h"

void PrepareConsole(bool) {}
