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
