#pragma once

// Tabulink's resources: the two dialog templates, their control ids and the
// application icon. There is one copy of each template, here; every toolkit
// realization reads it.

#include <string_view>

#include "app/dialog_template.h"

// The name message boxes show when no caption is given.
inline constexpr std::string_view kApplicationName = "Tabulink";

inline constexpr int kIconApplication = 128;

// The main dialog.
inline constexpr int kTemplateMain = 102;
inline constexpr int kIdOk = 1;
inline constexpr int kIdLoadNetwork = 1001;
inline constexpr int kIdLoadTable = 1002;
inline constexpr int kIdSaveNetwork = 1003;
inline constexpr int kIdSourceColumn = 1004;
inline constexpr int kIdTargetColumn = 1005;
inline constexpr int kIdAddGraph = 1006;
inline constexpr int kIdSourceNodeSet = 1007;
inline constexpr int kIdTargetNodeSet = 1008;
inline constexpr int kIdGraphName = 1009;
inline constexpr int kIdTablePath = 1012;
inline constexpr int kIdCreateNodes = 1013;
inline constexpr int kIdClearNetwork = 1015;
inline constexpr int kIdNodeColumn = 1016;
inline constexpr int kIdValueColumn = 1017;
inline constexpr int kIdAddAttribute = 1018;
inline constexpr int kIdAttributeNodeSet = 1019;
inline constexpr int kIdGraphs = 1020;
inline constexpr int kIdAttributeName = 1021;
inline constexpr int kIdNodes = 1022;
inline constexpr int kIdCreateKeyField = 1023;

// The Create Key dialog.
inline constexpr int kTemplateCreateKey = 129;
inline constexpr int kIdKeyCancel = 2;
inline constexpr int kIdKeySave = 3;
inline constexpr int kIdKeyColumns = 1024;
inline constexpr int kIdKeyNumeric = 1025;
inline constexpr int kIdKeyCatenation = 1026;

const CDialogTemplate& mainDialogTemplate() noexcept;
const CDialogTemplate& createKeyDialogTemplate() noexcept;

// The template with that resource id; null when there is none.
const CDialogTemplate* findDialogTemplate(int templateId) noexcept;
