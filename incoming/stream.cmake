# The notification stream: gRPC-web codec and client.
list(APPEND orvix_incoming_sources
  ${CMAKE_CURRENT_LIST_DIR}/GrpcWebCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrpcWebNotificationClient.cpp)
