# The first-run tour and its cards.
list(APPEND orvix_qml_files
  shell/TourLogic.js
  shell/TourButton.qml
  shell/TourOverlay.qml
  shell/TourWelcomeCard.qml
  shell/TourPopover.qml
)
