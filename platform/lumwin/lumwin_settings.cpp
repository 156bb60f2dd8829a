// lumwin: the settings store, QSettings in INI form under the user's
// configuration folder, as keys and named values.
#include <QStringList>
#include <QVariant>

#include "platform/lumwin/lumwin_internal.h"
#include "platform/lumwin/lumwin_qt.h"
#include "platform/lumwin/testmode.h"

using namespace lumwin_detail;

// --- settings -------------------------------------------------------------------

int gfxReadRegdbKey(const char* key, int index, char* name, int size, int* type) {
    QSettings& s = settings();
    s.beginGroup(q(key));
    // Only names directly under the key are listed. The list is read afresh on each call, so
    // adding or deleting values during a walk by index can shift the entries.
    QStringList keys = s.childKeys();
    // The settings object is shared, so a group left open would prefix every later key.
    s.endGroup();
    if (index < 0 || index >= keys.size()) {
        if (type) *type = GFX_REG_NONE;
        return 0;
    }
    copy_out(name, size, keys[index]);
    if (type) *type = GFX_REG_STRING;
    return 1;
}

int gfxReadRegdbValue(const char* key, const char* name, int* value) {
    QVariant v = settings().value(reg_path(key, name));
    if (!v.isValid()) return 0;
    bool ok = false;
    // The number is parsed from text: " 42 " gives 42, while "4x" returns 0 and leaves value
    // untouched.
    int n = v.toString().trimmed().toInt(&ok);
    if (!ok) return 0;
    if (value) *value = n;
    return 1;
}

int gfxReadRegdbStrValue(const char* key, const char* name, char* buf, int size) {
    QVariant v = settings().value(reg_path(key, name));
    if (!v.isValid()) return 0;
    copy_out(buf, size, v.toString());
    return 1;
}

int gfxWriteRegdbValue(const char* key, const char* name, int value) {
    // QSettings may hold the change in memory for a while; gfxSyncRegdb forces it out.
    settings().setValue(reg_path(key, name), value);
    return 1;
}
int gfxWriteRegdbStrValue(const char* key, const char* name, const char* text) {
    settings().setValue(reg_path(key, name), q(text));
    return 1;
}
int gfxDeleteRegdbValue(const char* key, const char* name) {
    // A missing value returns 0, so the caller can tell it from a deletion.
    if (!settings().contains(reg_path(key, name))) return 0;
    settings().remove(reg_path(key, name));
    return 1;
}
void gfxSyncRegdb() { settings().sync(); }
