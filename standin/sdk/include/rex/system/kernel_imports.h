// The console kernel's functions, under the names by which generated code imports them.
#pragma once

#include <rex/ppc/context.h>

// NOLINTBEGIN(bugprone-reserved-identifier)
// Leaves the event with the handle in r3 not signalled; r3 becomes the status.
GuestFunction __imp__NtClearEvent;
// Leaves the event at the guest address in r3 not signalled; r3 becomes its former state.
GuestFunction __imp__KeResetEvent;
// NOLINTEND(bugprone-reserved-identifier)
