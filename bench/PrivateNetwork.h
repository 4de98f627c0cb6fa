// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

/// Re-executes the benchmark inside a network namespace of its own with only loopback (WebRTC
/// never leaves the machine), with ICE pinned to 127.0.0.1. Returns in the namespace.
inline void enterPrivateNetwork(char** argv)
{
    if (qEnvironmentVariableIsSet("ORVIX_BENCH_NETNS"))
        return;
    setenv("ORVIX_BENCH_NETNS", "1", 1);
    setenv("ORVIX_WEBRTC_LOCAL_ADDRESS", "127.0.0.1", 1);
    std::vector<char*> args { const_cast<char*>(ORVIX_SOURCE_DIR "/tests/support/run-in-netns") };
    for (char** a = argv; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    execv(args[0], args.data());
    perror("run-in-netns");
    exit(0);
}
