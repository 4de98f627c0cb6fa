// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

// The whole WebRTC layer; none of these headers includes GStreamer.
#include "rtc/Candidate.h"
#include "rtc/Configuration.h"
#include "rtc/DataChannel.h"
#include "rtc/DataChannelInit.h"
#include "rtc/Description.h"
#include "rtc/Global.h"
#include "rtc/IceServer.h"
#include "rtc/PeerConnection.h"
#include "rtc/RtpPacketizationConfig.h"
#include "rtc/RtpPacketizer.h"
#include "rtc/Track.h"
