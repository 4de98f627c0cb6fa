# The inbound-call queue and what it needs of its own.
list(APPEND orvix_incoming_sources
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCall.h
  ${CMAKE_CURRENT_LIST_DIR}/IncomingRingtone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingRingtone.h
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallService.h
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallServiceIdentify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallServiceRinging.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallServiceAnswer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallServiceRegistration.cpp)
