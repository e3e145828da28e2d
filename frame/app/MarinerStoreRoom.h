#pragma once
// The mariner object store on a full disk: the start goes on without it (the alarm list
// says so), and the 10 s housekeeping opens it once the disk has room. A save refused for
// want of room while the workstation runs (the store, the AIS station file, the depth
// soundings) is said once in the alarm list, with what is not saved and where. GUI thread.

// The housekeeping's step: opens the store that a full disk kept closed at start, once
// its disk has room again, and says of each folder said full that its disk has room again
// (each in the alarm list).
void RetryMarinerStoreOpening();
