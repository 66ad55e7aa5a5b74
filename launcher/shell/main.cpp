/*
 * Starts the launcher and gives the system its exit code.
 */
#include "launcher/shell/launcher.h"

int main() { return launcher::LauncherMain(); }
