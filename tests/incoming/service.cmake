# The inbound-call queue against the sandbox; the ringtone plays on the test output.
foreach(suite Queue Identify Missed Answer Registration Gateway)
  orvix_add_test(tst_Incoming${suite} SOURCES tst_Incoming${suite}.cpp tst_IncomingCase.h LIBS orvix_incoming
    ENV LANG=C.UTF-8 ORVIX_WEBRTC=0)
endforeach()
