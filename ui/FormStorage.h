#pragma once

// Form storage: keeps a form's placement and chosen properties of its
// controls in the host's INI file. The section is the form's class name, each
// key is the control's name, an underscore and the property. The form calls
// Restore when it is created and Save when it is destroyed; nothing is read or
// written by itself. Values are UTF-8 text in the file; a property takes
// its value through QVariant's conversion from text. The placement is kept as
// "Left", "Top", "Width", "Height" (the inner area without the frame, the
// normal one while maximised)
// and "Maximized" (1 or 0); a stored placement with a side below 1 or beyond
// 32767 pixels, or entirely off every screen, is not restored.

#include "ui/Export.h"

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// The host's settings file, where the dialogs of the host and of the plug-ins
// keep their settings. The host names it when its main window is made; before
// that it is the settings file of the running program (SettingsFileName).
TESK_UI_API std::string HostIniFileName();
TESK_UI_API void SetHostIniFileName(const std::string& fileName);

class TESK_UI_API TFormStorage {
 public:
  // `section` is the form's class name ("TMainForm").
  TFormStorage(QWidget* form, std::string iniFileName, std::string section);
  ~TFormStorage();

  // A stored property: `control` is found by object name below the form (or is
  // the form itself); `property` is a Qt property of it ("text", "toolTip"…)
  // stored under the key "<controlName>_<Property>", Property as given in
  // `storedName` ("Text", "Caption").
  void AddProperty(const QString& controlName, const char* property, const QString& storedName);
  // Also keep the window placement (position, size, maximised state).
  bool StorePlacement = true;

  void Restore();
  // False when the file could not be written; `error` then says why.
  bool Save(std::string* error = nullptr);

  const std::string& IniFileName() const { return FIniFileName; }
  const std::string& Section() const { return FSection; }

 private:
  struct TStoredProperty {
    QString ControlName;
    QByteArray Property;
    QString StoredName;
  };
  QObject* Control(const QString& name) const;
  static std::string Key(const TStoredProperty& stored);
  void RestorePlacement(const TIniFile& ini);

  QWidget* FForm;
  std::string FIniFileName;
  std::string FSection;
  std::vector<TStoredProperty> FProperties;
};

// The recent-file list: at most `capacity` names, newest first, kept in the
// INI file under section `section` as keys "0", "1", … .
class TESK_UI_API TMRUList {
 public:
  TMRUList(std::string iniFileName, std::string section, int capacity = 8);

  const QStringList& Items() const { return FItems; }
  // Puts `fileName` first, removing an earlier equal entry and the oldest
  // beyond the capacity.
  void Add(const QString& fileName);
  void Remove(const QString& fileName);
  void Load();
  // False when the file could not be written; `error` then says why.
  bool Save(std::string* error = nullptr) const;

 private:
  std::string FIniFileName;
  std::string FSection;
  int FCapacity;
  QStringList FItems;
};
