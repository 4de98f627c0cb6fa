// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// How long a test waits for something it expects (tryCompare, tryVerify, SignalSpy.wait): a
// ceiling, never a speed check. The suite runs on a busy two-core machine beside other work (the
// C++ tests' TestWaits::kCeilingMs).
var ceiling = 20000

// Has `window` draw `count` frames from now and waits for each within the ceiling (`tc` is the
// TestCase): whatever a frame does, the layouts and what runs once a frame, has run that many
// times since the call. The wait before a check that nothing moves any more, where a fixed sleep
// may end on a busy machine before a single frame is drawn.
function frames(tc, window, count) {
    for (let i = 0; i < count; ++i) {
        window.update()
        tc.verify(tc.waitForRendering(window.contentItem, ceiling), "the window drew no frame")
    }
}
