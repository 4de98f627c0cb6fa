# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The data-collection board: its zones and field kinds.
list(APPEND orvix_qml_files
  incall/DataCollectionPanel.qml
  incall/DataPanelHeader.qml
  incall/ZoneHeader.qml
  incall/OptionChip.qml
  incall/ConfirmZone.qml
  incall/NeedsYouZone.qml
  incall/DoneZone.qml
  incall/DataFieldLogic.js
)
# The call assist panel: knowledge answers, playbook checklist and battle cards.
list(APPEND orvix_qml_files
  incall/AssistPanel.qml
  incall/AssistLogic.js
  incall/KnowledgeAnswers.qml
  incall/AnswerCard.qml
  incall/DismissMark.qml
  incall/PlaybookChecklist.qml
  incall/StageBlock.qml
  incall/BattleCards.qml
  incall/CardList.qml
  incall/BattleCardEntry.qml
)
# The disposition picker and the stored prospect's block.
list(APPEND orvix_qml_files
  incall/DispositionPicker.qml
  incall/DispositionLogic.js
  incall/DispositionNote.qml
  incall/UnsavedMark.qml
  incall/DispositionSubRow.qml
  incall/ProspectBlock.qml
  incall/ProspectLogic.js
)
# The in-call screen's call bars, the add-to-call dialog and the conference toast.
list(APPEND orvix_qml_files
  incall/CallBar.qml
  incall/SimpleCallBar.qml
  incall/CallPill.qml
  incall/CallBarsKeyboard.qml
  incall/MergeDialog.qml
  incall/ConferenceToast.qml
  incall/ConferenceToastLogic.js
)
# The in-call screen's frame and header.
list(APPEND orvix_qml_files
  incall/InCallView.qml
  incall/InCallLogic.js
  incall/CallHeaderCard.qml
  incall/QueueBadge.qml
)
# The in-call screen's transcript and Live Copilot suggestions.
list(APPEND orvix_qml_files
  incall/TranscriptPanel.qml
  incall/BubbleShape.qml
  incall/CopilotBoard.qml
  incall/SuggestionStrip.qml
  incall/SuggestionHistory.qml
  incall/SuggestionLogic.js
)
# The in-call screen's end of call: banner, summary, disposition, wrap-up bar; the contact panel.
list(APPEND orvix_qml_files
  incall/CallEndedBanner.qml
  incall/CallSummaryCard.qml
  incall/DispositionCard.qml
  incall/WrapupBar.qml
  incall/WrapupSaveNote.qml
  incall/WrapupScrollWatch.qml
  incall/WrapupLogic.js
  incall/ContactPanel.qml
  incall/CallSideColumn.qml
  incall/ContactLogic.js
)
