#pragma once

#include "l10n/app_localizations.h"

namespace norv {

// Russian texts, in the sections of AppLocalizations.
class AppLocalizationsRu final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("ru"); }

    // Language picker
    QString languageSystem() const override { return QStringLiteral("Как в системе"); }
    QString languageRussian() const override { return QStringLiteral("Русский"); }
    QString languageEnglish() const override { return QStringLiteral("English"); }

    // Time left before a subscription ends
    QString fmtInDays(qint64 n) const override { return plural(n, u"через %1 день", u"через %1 дня", u"через %1 дней"); }
    QString fmtInHours(qint64 n) const override { return plural(n, u"через %1 час", u"через %1 часа", u"через %1 часов"); }
    QString fmtInMinutes(qint64 n) const override
    {
        return plural(n, u"через %1 минуту", u"через %1 минуты", u"через %1 минут");
    }

    // Display formats
    QString fmtExpired() const override { return QStringLiteral("Истекла"); }
    QString fmtUntil(const QString& date) const override { return QStringLiteral("До %1").arg(date); }
    QString fmtToday(const QString& time) const override { return QStringLiteral("сегодня, %1").arg(time); }
    QString fmtYesterday(const QString& time) const override { return QStringLiteral("вчера, %1").arg(time); }
    QString fmtTrafficOf(const QString& used, const QString& total, const QString& unit) const override
    {
        return QStringLiteral("%1 из %2 %3").arg(used, total, unit);
    }

    // Subscriptions
    QString subscriptionServers(qint64 n) const override
    {
        return plural(n, u"Подписка · %1 сервер", u"Подписка · %1 сервера", u"Подписка · %1 серверов");
    }
    QString importSubscriptionAdded(qint64 n, const QString& title) const override
    {
        return plural(n, u"Подписка «%2»: %1 сервер", u"Подписка «%2»: %1 сервера", u"Подписка «%2»: %1 серверов")
            .arg(title);
    }
    QString importSubscriptionUpdated(qint64 n) const override
    {
        return plural(n, u"Подписка обновлена: %1 сервер", u"Подписка обновлена: %1 сервера",
                      u"Подписка обновлена: %1 серверов");
    }
    QString importSubscriptionLoadError(const QString& error) const override
    {
        return QStringLiteral("Ошибка загрузки подписки: %1").arg(error);
    }

    // A downloaded subscription that built no servers
    QString importNoSupportedServers() const override
    {
        return QStringLiteral("В подписке нет ни одного поддерживаемого сервера.");
    }
    QString importFormatEmpty() const override { return QStringLiteral("пусто"); }
    QString importFormatUnknown() const override { return QStringLiteral("неизвестный формат"); }
    QString importUnreadableFormat(const QString& format) const override
    {
        return QStringLiteral("Сервер вернул подписку как %1 – такой формат приложение не читает. "
                              "Подробности в «Настройки → Логи».")
            .arg(format);
    }

    // Routing modes
    QString routingModeSubscription() const override { return QStringLiteral("Как в подписке"); }
    QString routingModeRuDirect() const override { return QStringLiteral("Рунет напрямую"); }

    // Names of profiles and subscriptions that arrive without one
    QString profileUntitled() const override { return QStringLiteral("Без имени"); }
    QString profileNew() const override { return QStringLiteral("Новый профиль"); }
    QString subscriptionUntitled() const override { return QStringLiteral("Подписка"); }

    // Shared controls
    QString pingNoResponse() const override { return QStringLiteral("нет ответа"); }
    QString pingMs(qint64 ms) const override { return QStringLiteral("%1 мс").arg(ms); }
    QString selectedLabel() const override { return QStringLiteral("Выбран"); }
    QString closeLabel() const override { return QStringLiteral("Закрыть"); }

    // VPN engine
    QString vpnPermissionDenied() const override { return QStringLiteral("Нет разрешения на VPN"); }

    // Account service failures; {status} is the HTTP status code
    QString accountKeysFailed(qint64 status) const override
    {
        return QStringLiteral("Ключи не загрузились (%1)").arg(status);
    }
    QString accountLocationsFailed(qint64 status) const override
    {
        return QStringLiteral("Локации не загрузились (%1)").arg(status);
    }
    QString accountChangeLocationFailed(qint64 status) const override
    {
        return QStringLiteral("Страна не сменилась (%1)").arg(status);
    }
    QString accountWebTicketFailed(qint64 status) const override
    {
        return QStringLiteral("Ссылка в кабинет не получена (%1)").arg(status);
    }

    // Update download and installation failures
    QString updateFileCorrupted() const override
    {
        return QStringLiteral("файл повреждён при скачивании – попробуйте ещё раз");
    }
    QString updateNoConnection() const override
    {
        return QStringLiteral("нет связи с сервером обновлений – проверьте интернет и нажмите «Обновить» ещё раз");
    }
    QString updateDownloadHttp(qint64 status) const override { return QStringLiteral("скачивание: HTTP %1").arg(status); }
    QString updateBadFileName() const override { return QStringLiteral("имя файла обновления недопустимо"); }
    QString updateInstallerNotStarted() const override { return QStringLiteral("установщик не запустился"); }

    // Application state: imports and the automatic fallback
    QString importKeyUnsupported() const override { return QStringLiteral("Неподдерживаемый формат ключа."); }
    QString importKeyUnrecognized() const override { return QStringLiteral("Не удалось распознать ключ."); }
    QString importKeyAdded(const QString& name) const override { return QStringLiteral("Добавлен: %1").arg(name); }
    QString importKeyServersAdded(qint64 n) const override { return QStringLiteral("Добавлено серверов: %1").arg(n); }
    QString serverSwitchedNotice(const QString& from, const QString& to) const override
    {
        return QStringLiteral("«%1» не отвечает – переключились на «%2»").arg(from, to);
    }

    // Application root
    QString signInUnavailable() const override
    {
        return QStringLiteral("Здесь входа в аккаунт нет – добавьте ключ ссылкой из консоли");
    }

private:
    // The form for `n` with %1 replaced by n. The fractional "other" form
    // equals the few form and is never reached by whole counts.
    static QString plural(qint64 n, QStringView one, QStringView few, QStringView many);
};

} // namespace norv
