// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/Global.h"

#include <gst/gst.h>

#include "rtc/Runtime.h"

namespace rtc {

namespace {
constexpr int kCleanupMs = 5000;
}

void InitLogger(LogLevel level, LogCallback callback)
{
    impl::Runtime::instance().setLogger(level, std::move(callback));
}

void Preload()
{
    impl::Runtime& runtime = impl::Runtime::instance();
    runtime.post([&runtime] {
        runtime.ensureGst();
        // Loading the plugins now keeps their start-up out of the first call.
        for (const char* name : { "webrtcbin", "rtpbin", "nicesrc", "nicesink", "dtlssrtpenc", "dtlssrtpdec",
                 "srtpenc", "srtpdec", "sctpenc", "sctpdec", "appsrc" }) {
            if (GstElementFactory* factory = gst_element_factory_find(name)) {
                GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory));
                if (loaded)
                    gst_object_unref(loaded);
                gst_object_unref(factory);
            }
        }
        // The first DTLS element generates the process-wide certificate (~200 ms of RSA); later
        // connections reuse it.
        if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr))
            gst_object_unref(gst_object_ref_sink(dtls));
        runtime.log(LogLevel::Info, "rtc: preload done");
    });
}

void Cleanup()
{
    // Bounded: a pipeline that will not stop must not keep the application from quitting.
    if (!impl::Runtime::instance().drainFor(kCleanupMs))
        impl::Runtime::instance().log(LogLevel::Warning, "rtc: background close still running at clean-up");
}

} // namespace rtc
