#pragma once
// The mariner object store on a full disk: the start goes on without it (the alarm list
// says so), and the 10 s housekeeping opens it once the disk has room. GUI thread.

// The housekeeping's step: opens the store that a full disk kept closed at start, once
// its disk has room again (said in the alarm list).
void RetryMarinerStoreOpening();
