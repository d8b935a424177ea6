// The settings file "vqxcwin.ini" through QSettings, by the keys of controls/client_settings.h.
#pragma once

#include <QSettings>
#include <QString>

#include "controls/client_settings.h"

template <class T> QString settings_file_key(const vqxw::setting_key<T> &k)
{
    return QString::fromLatin1(k.section) + QLatin1Char('/') + QLatin1String(k.key);
}

// A number; the key's default when it is missing or not a number.
inline int settings_file_int(const QSettings &settings, const vqxw::int_setting &k)
{
    bool ok = false;
    const int v = settings.value(settings_file_key(k), k.def).toInt(&ok);
    return ok ? v : k.def;
}

inline QString settings_file_text(const QSettings &settings, const vqxw::text_setting &k)
{
    return settings.value(settings_file_key(k), QString::fromUtf8(k.def)).toString();
}

inline void settings_file_set(QSettings &settings, const vqxw::int_setting &k, int value)
{
    settings.setValue(settings_file_key(k), value);
}

inline void settings_file_set(QSettings &settings, const vqxw::text_setting &k, const QString &value)
{
    settings.setValue(settings_file_key(k), value);
}
