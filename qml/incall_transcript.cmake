# The in-call screen's transcript and Live Copilot suggestions.
list(APPEND orvix_qml_files
  incall/TranscriptPanel.qml
  incall/BubbleShape.qml
  incall/CopilotBoard.qml
  incall/SuggestionStrip.qml
  incall/SuggestionHistory.qml
  incall/SuggestionLogic.js
)
