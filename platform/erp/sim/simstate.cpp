/*
 * Saves and loads the demo company's connection strings, operator and folder as four keys of an
 * INI file in the demo folder. Load returns only what an earlier Save wrote.
 */
#include "platform/erp/sim/simstate.h"

#include "core/sysutils.h"
#include "platform/erp/demo.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString SimStatePath()
{
    return erp::DefaultDemoDir() + "/state.ini";
}

void SaveSimState(const SimState& s)
{
    QDir().mkpath(QFileInfo(SimStatePath()).absolutePath());
    // The state holds the company's connection strings.
    PrepareOwnerOnlyFile(SimStatePath());
    QSettings st(SimStatePath(), QSettings::IniFormat);
    st.setValue("company/connection", s.companyConnStr);
    st.setValue("config/connection", s.configConnStr);
    st.setValue("company/operator", s.operatorCode);
    st.setValue("company/dir", s.dir);
    st.sync();
}

bool LoadSimState(SimState& s)
{
    // Without this check, QSettings would simply read empty values from a missing file.
    if (!QFileInfo::exists(SimStatePath()))
        return false;
    QSettings st(SimStatePath(), QSettings::IniFormat);
    s.companyConnStr = st.value("company/connection").toString();
    s.configConnStr = st.value("config/connection").toString();
    s.operatorCode = st.value("company/operator").toString();
    s.dir = st.value("company/dir").toString();
    // A file without a company connection counts as no state, even though s is already filled.
    return !s.companyConnStr.isEmpty();
}
