// Small helpers of the server configuration pages: bold captions, radio groups that may show no
// choice, trimmed texts and checked writes of the configuration.
#pragma once

#include <QString>

#include <initializer_list>
#include <string>
#include <vector>

class QAbstractButton;
class QRadioButton;
class QWidget;
class CConfigTree;

// The control's caption in bold.
void SrvCfgSetBold(QWidget *control);
// Checks the radio button at index of the group (none for any other index).
void SrvCfgSetRadio(const std::vector<QRadioButton *> &group, int index);
// The index of the checked radio button, -1 when none is.
int SrvCfgRadio(const std::vector<QRadioButton *> &group);
// Enables every control of the list.
void SrvCfgEnable(std::initializer_list<QWidget *> controls, bool on);
// The UTF-8 bytes of a text.
std::string SrvCfgUtf8(const QString &text);
// Whether a text is only decimal digits (at least one).
bool SrvCfgIsDigits(const QString &text);
