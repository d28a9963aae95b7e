#include <exception>

#include "app/mainform.h"
#include "tlibrary/define.h"
#include "tlibrary/ini_file.h"

void MainForm::btnConfigSaveClicked() {
    const QString apiDomain = edt_config_api_url->text().trimmed();
    try {
        tlibrary::writeIni(tlibrary::CONFIGFILE, "system", "api", apiDomain.toStdString());
    } catch (const std::exception&) {
        // The file is left as it was; say so instead of failing silently.
        showErrorBox(tr("config_save_failed"));
        return;
    }
    // An empty address keeps this run's URLs; the next start uses the default.
    if (!apiDomain.isEmpty()) {
        setApiUrl(apiDomain);
    }
    showMessageBox(tr("config_save_success"));
}
