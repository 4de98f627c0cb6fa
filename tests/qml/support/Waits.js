// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// How long a test waits for something it expects (tryCompare, tryVerify, SignalSpy.wait): a
// ceiling, never a speed check. The suite runs on a busy two-core machine beside other work (the
// C++ tests' TestWaits::kCeilingMs).
var ceiling = 20000
