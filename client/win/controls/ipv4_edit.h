// vqxw::ipv4_edit: the edit of one IPv4 address, typed as four dotted octets ("192.168.1.20").
// The address is all four octets, each 0-255, or none at all (an empty field); anything else is
// refused by the caller's check (Address). The value is the 32-bit word with the first octet in
// the most significant byte, as the devices' records keep it.
//
// ipv4_parse is the rule alone, for tests and for fields that hold an address among other texts.
// The user-interface thread only.
#pragma once

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <optional>

namespace vqxw {

// The outcome of reading an address text.
struct ipv4_value {
    bool valid = false; // four octets 0-255, or empty
    bool empty = false; // no octet typed
    uint32_t address = 0;
};
ipv4_value ipv4_parse(const QString &text);
// "a.b.c.d" of the word (first octet most significant).
QString ipv4_text(uint32_t address);

class ipv4_edit : public QLineEdit {
    Q_OBJECT
public:
    explicit ipv4_edit(QWidget *parent = nullptr);

    void SetAddress(uint32_t address) { setText(ipv4_text(address)); }
    void ClearAddress() { clear(); }
    ipv4_value Address() const { return ipv4_parse(text()); }
};

} // namespace vqxw
