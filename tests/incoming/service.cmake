# The inbound-call queue against the sandbox; the ringtone plays on the test output.
orvix_add_test_case(incoming_test_case HEADER tst_IncomingCase.h LIBS orvix_incoming)
foreach(suite Queue Identify Missed Answer Registration Gateway CallAccount)
  orvix_add_test(tst_Incoming${suite} SOURCES tst_Incoming${suite}.cpp LIBS incoming_test_case
    ENV LANG=C.UTF-8 ORVIX_WEBRTC=0)
endforeach()
