#pragma once

// The test program's own fsync, which stands in for the C library's in every
// call of the process (the platform library's too): it counts the calls and,
// when told, fails them instead of syncing.

// fsync calls since the program started.
int SyncCalls();

// Makes every later fsync fail with `error`; 0 lets them through again.
void FailSyncWith(int error);
