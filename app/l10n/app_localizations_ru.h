/*
 * Supplies the Russian wording for the texts of the AppLocalizations interface, one const override
 * per text, each returning a QString. Fixed texts are QStringLiteral constants. Texts that carry
 * values fill QString::arg markers. Texts that depend on a count go through the private static
 * plural helper, which takes the three Russian forms and puts the count at %1. Tunnel error texts
 * hand their template and their list argument to withValues. The class declares no data members,
 * so its methods share no state and can be called in any order.
 */
#pragma once

#include "l10n/app_localizations.h"

namespace norv {

// Russian texts, in the sections of AppLocalizations.
class AppLocalizationsRu final : public AppLocalizations {
public:
    // Returns the bare language tag "ru" with no region part. This is the identifier of this text
    // set, as distinct from the display names that follow.
    QString localeName() const override { return QStringLiteral("ru"); }

    // Language picker
    QString languageSystem() const override { return QStringLiteral("Как в системе"); }
    // Each language name is written in its own language. So languageEnglish stays "English" even
    // in this Russian set, and a speaker of either language can find their own entry.
    QString languageRussian() const override { return QStringLiteral("Русский"); }
    QString languageEnglish() const override { return QStringLiteral("English"); }

    // Time left before a subscription ends
    QString fmtInDays(qint64 n) const override
    {
        // plural receives the Russian forms in the order one, few, many, and fills %1 in the form
        // it picks. The forms differ only in the noun ending. For example, if the many form is
        // chosen for n = 5, the result reads "через 5 дней".
        return plural(n, u"через %1 день", u"через %1 дня", u"через %1 дней");
    }
    QString fmtInHours(qint64 n) const override
    {
        // Follows the same three-form pattern as fmtInDays. Every form must keep its %1 marker,
        // because plural fills only %1; a form without the marker would silently drop the count.
        return plural(n, u"через %1 час", u"через %1 часа", u"через %1 часов");
    }
    QString fmtInMinutes(qint64 n) const override
    {
        // The one form uses the accusative "минуту" that "через" requires, and the few and many
        // forms carry their own endings. A changed wording must therefore supply all three strings
        // in full rather than derive them from one stem.
        return plural(n, u"через %1 минуту", u"через %1 минуты", u"через %1 минут");
    }

    // Display formats
    QString fmtExpired() const override { return QStringLiteral("Истекла"); }
    // The date is inserted exactly as passed and is not formatted here. For example, "1 марта"
    // gives "До 1 марта".
    QString fmtUntil(const QString& date) const override { return QStringLiteral("До %1").arg(date); }
    // The time string is inserted unchanged, and the text starts in lower case like fmtYesterday.
    // For example, "14:05" gives "сегодня, 14:05".
    QString fmtToday(const QString& time) const override { return QStringLiteral("сегодня, %1").arg(time); }
    QString fmtYesterday(const QString& time) const override { return QStringLiteral("вчера, %1").arg(time); }
    // Builds a traffic line such as "1.5 из 100 ГБ" from used "1.5", total "100" and unit "ГБ".
    QString fmtTrafficOf(const QString& used, const QString& total, const QString& unit) const override
    {
        // The multi-argument arg fills %1, %2 and %3 in a single pass. A percent sign or marker
        // inside one of the values is therefore not expanded a second time.
        return QStringLiteral("%1 из %2 %3").arg(used, total, unit);
    }

    // Subscriptions
    QString subscriptionServers(qint64 n) const override
    {
        // The count goes through plural so the noun agrees with it. With n = 5 and the many form,
        // this reads "Подписка · 5 серверов".
        return plural(n, u"Подписка · %1 сервер", u"Подписка · %1 сервера", u"Подписка · %1 серверов");
    }
    QString importSubscriptionAdded(qint64 n, const QString& title) const override
    {
        // plural fills %1 with n first. The chained .arg(title) then fills the lowest marker still
        // left, which is %2, so the title lands inside the «» quotes. With n = 5, title "Дом" and
        // the many form, the result is "Подписка «Дом»: 5 серверов".
        return plural(n, u"Подписка «%2»: %1 сервер", u"Подписка «%2»: %1 сервера", u"Подписка «%2»: %1 серверов")
            .arg(title);
    }
    QString importSubscriptionUpdated(qint64 n) const override
    {
        // This text has no title, so unlike importSubscriptionAdded the plural result is returned
        // without a further arg call. The last form is wrapped onto a second source line but
        // remains the third argument.
        return plural(n, u"Подписка обновлена: %1 сервер", u"Подписка обновлена: %1 сервера",
                      u"Подписка обновлена: %1 серверов");
    }
    QString importSubscriptionLoadError(const QString& error) const override
    {
        // The error text goes after the colon exactly as passed, with no quoting or case change.
        return QStringLiteral("Ошибка загрузки подписки: %1").arg(error);
    }
    QString responseHeadersTooLarge() const override
    {
        return QStringLiteral("Заголовки ответа сервера слишком велики или повреждены");
    }

    // A downloaded subscription that built no servers
    QString importNoSupportedServers() const override
    {
        // A full sentence ending in a period, used when a download produced no server. The short
        // label noSupportedServers on the servers screen is a separate method and has no period.
        return QStringLiteral("В подписке нет ни одного поддерживаемого сервера.");
    }
    // Both this word and importFormatUnknown are lower case. Either one, passed as the format of
    // importUnreadableFormat, reads mid-sentence: "…подписку как пусто – …".
    QString importFormatEmpty() const override { return QStringLiteral("пусто"); }
    QString importFormatUnknown() const override { return QStringLiteral("неизвестный формат"); }
    QString importUnreadableFormat(const QString& format) const override
    {
        // The two adjacent literals join at compile time into one template before arg runs. The
        // single %1 therefore sits in the first sentence, and the pointer to «Настройки → Логи»
        // follows unchanged.
        return QStringLiteral("Сервер вернул подписку как %1 – такой формат приложение не читает. "
                              "Подробности в «Настройки → Логи».")
            .arg(format);
    }

    // Routing modes
    QString routingModeSubscription() const override { return QStringLiteral("Как в подписке"); }
    // A short mode name; its explanation lives separately in routingRuDirectHint on the routing
    // screen.
    QString routingModeRuDirect() const override { return QStringLiteral("Рунет напрямую"); }

    // Names of profiles and subscriptions that arrive without one
    QString profileUntitled() const override { return QStringLiteral("Без имени"); }
    // profileUntitled names a profile that came without a name, while this text names one just
    // created. The two texts are kept separate even though both fill the same kind of slot.
    QString profileNew() const override { return QStringLiteral("Новый профиль"); }
    QString subscriptionUntitled() const override { return QStringLiteral("Подписка"); }

    // Shared controls
    QString pingNoResponse() const override { return QStringLiteral("нет ответа"); }
    // arg with a qint64 prints the value in base 10 with no digit grouping. For example, 87 gives
    // "87 мс".
    QString pingMs(qint64 ms) const override { return QStringLiteral("%1 мс").arg(ms); }
    QString selectedLabel() const override { return QStringLiteral("Выбран"); }
    QString closeLabel() const override { return QStringLiteral("Закрыть"); }
    QString noticeCopy() const override { return QStringLiteral("Скопировать"); }
    // Has the same text as shellAccount, but the two are separate methods, so changing one leaves
    // the other as it is.
    QString accountLabel() const override { return QStringLiteral("Личный кабинет"); }

    // VPN engine
    QString vpnPermissionDenied() const override { return QStringLiteral("Нет разрешения на VPN"); }

    // Account service failures; {status} is the HTTP status code
    QString accountKeysFailed(qint64 status) const override
    {
        // The HTTP status is printed as a plain number in parentheses, so 503 gives "Ключи не
        // загрузились (503)". The three account failures that follow use the same shape.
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
        // Begins in lower case like the other update failures. Placed into updateFailed's %1, it
        // reads "Не получилось: файл повреждён при скачивании – …".
        return QStringLiteral("файл повреждён при скачивании – попробуйте ещё раз");
    }
    QString updateNoConnection() const override
    {
        // The quoted «Обновить» repeats the text of updateButton. Renaming that button means
        // editing this sentence as well.
        return QStringLiteral("нет связи с сервером обновлений – проверьте интернет и нажмите «Обновить» ещё раз");
    }
    QString updateDownloadHttp(qint64 status) const override
    {
        // The status is printed as a bare number after "HTTP". For example, 404 gives "скачивание:
        // HTTP 404".
        return QStringLiteral("скачивание: HTTP %1").arg(status);
    }
    // A fixed text; the rejected file name is not included in it.
    QString updateBadFileName() const override { return QStringLiteral("имя файла обновления недопустимо"); }
    QString updateInstallerNotStarted() const override { return QStringLiteral("установщик не запустился"); }

    // Application state: imports and the automatic fallback
    QString importKeyUnsupported() const override { return QStringLiteral("Неподдерживаемый формат ключа."); }
    QString importKeyUnrecognized() const override { return QStringLiteral("Не удалось распознать ключ."); }
    // The server name is inserted after the colon unchanged. For example, "Амстердам" gives
    // "Добавлен: Амстердам".
    QString importKeyAdded(const QString& name) const override { return QStringLiteral("Добавлен: %1").arg(name); }
    // No plural is needed here. The noun comes before the number after a colon, so one fixed form
    // fits every n, unlike importSubscriptionAdded.
    QString importKeyServersAdded(qint64 n) const override { return QStringLiteral("Добавлено серверов: %1").arg(n); }
    QString serverSwitchedNotice(const QString& from, const QString& to) const override
    {
        // from and to fill %1 and %2 in one pass, each inside «» quotes. "A" and "B" give "«A» не
        // отвечает – переключились на «B»".
        return QStringLiteral("«%1» не отвечает – переключились на «%2»").arg(from, to);
    }

    // Home screen
    QString homeNotConnected() const override { return QStringLiteral("Не подключено"); }
    // Names the state where the VPN is off and traffic is held back. homeBlockedReconnect and
    // homeBlockedTurnOff are the two actions offered for it.
    QString homeBlocked() const override { return QStringLiteral("Интернет заблокирован – VPN выключен"); }
    QString homeBlockedReconnect() const override { return QStringLiteral("Переподключить"); }
    QString homeBlockedTurnOff() const override { return QStringLiteral("Отключить блокировку"); }
    QString homeTapToConnect() const override { return QStringLiteral("Нажмите на призрака, чтобы подключиться"); }
    // Ends with a single ellipsis character. homePowerConnecting has the same word without it, so
    // the two strings are not interchangeable.
    QString homeConnecting() const override { return QStringLiteral("Подключение…"); }
    QString homeEstablishing() const override { return QStringLiteral("Устанавливаем защищённое соединение"); }
    QString homeProtected() const override { return QStringLiteral("Защищено"); }
    QString homeAddServerTitle() const override { return QStringLiteral("Добавьте сервер"); }
    QString homeAddServerHint() const override
    {
        return QStringLiteral("Отсканируйте QR-код или вставьте ключ из личного кабинета – дальше одно нажатие.");
    }
    QString homeDownload() const override { return QStringLiteral("Загрузка"); }
    QString homeUpload() const override { return QStringLiteral("Отдача"); }
    // The unit is a separate text, not part of a number format. Speed values are formatted
    // elsewhere and shown next to it.
    QString homeMbps() const override { return QStringLiteral("Мбит/с"); }
    QString homePowerConnect() const override { return QStringLiteral("Подключить VPN"); }
    QString homePowerConnecting() const override { return QStringLiteral("Подключение"); }
    QString homePowerDisconnect() const override { return QStringLiteral("Отключить VPN"); }
    QString homeChooseServer() const override { return QStringLiteral("Выберите сервер"); }
    QString homeOpenList() const override { return QStringLiteral("Нажмите, чтобы открыть список"); }
    QString homeBestOf(qint64 n, const QString& title) const override
    {
        // The multi-argument arg overload takes strings, so n is first turned into text with
        // QString::number. With n = 4 and title "Дом", the result is "Лучший из 4 · Дом"; the
        // count has no noun after it, so no plural forms are needed.
        return QStringLiteral("Лучший из %1 · %2").arg(QString::number(n), title);
    }
    QString homeSubscriptionEnds(const QString& time) const override
    {
        // The time is inserted after the verb as given. Combined with an fmtInDays result, it
        // reads "Подписка закончится через 3 дня".
        return QStringLiteral("Подписка закончится %1").arg(time);
    }
    QString homeSubscriptionEnded() const override { return QStringLiteral("Подписка закончилась"); }
    QString homeRenew() const override { return QStringLiteral("Продлить"); }
    QString homeConnectionError(const QString& error) const override
    {
        // The error text follows the colon verbatim. homeDisconnectError, homeTunnelStopped and
        // switchRefused below use the same "label: %1" shape.
        return QStringLiteral("Ошибка подключения: %1").arg(error);
    }
    QString homeDisconnectError(const QString& error) const override
    {
        return QStringLiteral("Ошибка отключения: %1").arg(error);
    }
    QString homeTunnelStopped(const QString& message) const override
    {
        return QStringLiteral("Туннель остановлен: %1").arg(message);
    }
    QString switchRefused(const QString& error) const override
    {
        return QStringLiteral("Не удалось сменить сервер: %1").arg(error);
    }
    QString tunnelCoreMissing(const QStringList& v) const override
    {
        // Two adjacent literals join into one template with markers %1 and %2. The template and
        // the list are passed together to withValues. The names «xray» and «core» inside the
        // quotes stay in Latin letters.
        return withValues(QStringLiteral("Прокси-ядро не найдено: %1. Установите Xray-core (программа «xray») из "
                                         "архива его выпуска или укажите путь к нему как «core» в %2."),
                          v);
    }
    QString tunnelCoreUntrusted(const QStringList& v) const override
    {
        // This template has two markers. The account name root is kept in Latin letters because it
        // is a system account name, not a word to translate.
        return withValues(QStringLiteral("Прокси-ядро %1 не используется: %2. Оно и все папки над ним должны "
                                         "принадлежать root и быть доступны для записи только ему."),
                          v);
    }
    QString tunnelCoreTooOld(const QStringList& v) const override
    {
        // Carries three markers, in the order %1, %2, %3, within one joined literal. A translation
        // may reorder the words but must keep all three markers.
        return withValues(QStringLiteral("Прокси-ядро %1 версии %2, а Norv VPN нужен Xray-core %3 или новее. "
                                         "Установите более новый выпуск Xray-core."),
                          v);
    }
    QString tunnelGeoFilesMissing(const QStringList& v) const override
    {
        // Has one marker. The fallback folder /usr/local/share/xray and the file names geoip.dat
        // and geosite.dat are written into the text itself.
        return withValues(QStringLiteral("Нет файлов данных прокси-ядра geoip.dat и geosite.dat. Положите их рядом с "
                                         "%1 или в /usr/local/share/xray."),
                          v);
    }
    QString tunnelTunUnusable(const QStringList& v) const override
    {
        // Has two markers, %1 followed by %2 after a colon.
        return withValues(QStringLiteral("Не удаётся открыть устройство TUN %1: %2"), v);
    }
    QString tunnelPortInUse(const QStringList& v) const override
    {
        // The port goes at %1 and the other program's name in parentheses at %2.
        return withValues(QStringLiteral("Порт %1 занят другой программой (%2). Закройте её и подключитесь снова."), v);
    }
    QString tunnelCoreCannotStart(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Не удаётся запустить прокси-ядро %1: %2"), v);
    }
    QString tunnelCoreCrashed(const QStringList& v) const override
    {
        // Has no marker, yet still passes its list to withValues, as do tunnelCoreStopped,
        // tunnelExtensionStopped, tunnelNotRunning and tunnelReloadInterrupted. Every tunnel text
        // therefore keeps the same signature whatever number of markers it holds.
        return withValues(QStringLiteral("Прокси-ядро аварийно завершилось"), v);
    }
    QString tunnelCoreExited(const QStringList& v) const override
    {
        // The exit code goes at %1, after "с кодом".
        return withValues(QStringLiteral("Прокси-ядро остановилось с кодом %1"), v);
    }
    QString tunnelCoreStopped(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Прокси-ядро остановилось"), v);
    }
    QString tunnelCoreFailed(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Прокси-ядро сообщило: %1"), v);
    }
    QString tunnelCoreRefused(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Прокси-ядро отвергло конфигурацию: %1"), v);
    }
    QString tunnelCoreNotAnswering(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Прокси-ядро не отвечает на адресе статистики %1"), v);
    }
    QString tunnelNeedsApproval(const QStringList& v) const override
    {
        // The quoted setcap command must survive translation character for character. Only the %1
        // inside it is filled in.
        return withValues(QStringLiteral("Разрешите системное расширение Norv VPN: выполните «sudo setcap "
                                         "cap_net_admin+ep %1», затем подключитесь снова."),
                          v);
    }
    QString tunnelExtensionMissing(const QStringList& v) const override
    {
        // The searched location is placed in parentheses at %1. The extension name norv-tunnel is
        // fixed text.
        return withValues(QStringLiteral("Расширение туннеля norv-tunnel не установлено (искали в %1)"), v);
    }
    QString tunnelExtensionCannotRun(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Не удаётся запустить расширение туннеля %1: %2"), v);
    }
    QString tunnelExtensionNotAnswering(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Расширение туннеля %1 не отвечает"), v);
    }
    QString tunnelExtensionFails(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Расширение туннеля %1 завершается с ошибкой («%2»)"), v);
    }
    QString tunnelExtensionWrongIdentity(const QStringList& v) const override
    {
        // Three markers: %1 names the extension, %2 is the answer received and %3 the one
        // expected. The last two each sit inside «» quotes.
        return withValues(QStringLiteral("Расширение туннеля %1 отвечает «%2» вместо «%3»"), v);
    }
    QString tunnelExtensionCannotStart(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Не удаётся запустить расширение туннеля: %1"), v);
    }
    QString tunnelExtensionStopped(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Расширение туннеля неожиданно остановилось"), v);
    }
    QString tunnelNotRunning(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Туннель не запущен"), v);
    }
    QString tunnelReloadInterrupted(const QStringList& v) const override
    {
        return withValues(QStringLiteral("Туннель остановили, пока он применял новую конфигурацию"), v);
    }

    // Application root
    QString signInUnavailable() const override
    {
        // A single sentence that tells the reader to add a key by link instead of signing in.
        return QStringLiteral("Здесь входа в аккаунт нет – добавьте ключ ссылкой из консоли");
    }

    // Settings screen
    QString settingsTitle() const override { return QStringLiteral("Настройки"); }
    // A subtitle line; the title it goes under is accountLabel.
    QString settingsAccountLine() const override { return QStringLiteral("Оплата, продление и ключи – в браузере"); }
    QString settingsConnection() const override { return QStringLiteral("Подключение"); }
    QString settingsRouting() const override { return QStringLiteral("Маршрутизация"); }
    QString settingsInterface() const override { return QStringLiteral("Интерфейс"); }
    QString settingsLanguage() const override { return QStringLiteral("Язык"); }
    QString settingsColorScheme() const override { return QStringLiteral("Тема"); }
    // Has the same text as languageSystem. Both are separate methods, so the theme and language
    // pickers can diverge.
    QString colorSchemeSystem() const override { return QStringLiteral("Как в системе"); }
    QString colorSchemeLight() const override { return QStringLiteral("Светлая"); }
    QString colorSchemeDark() const override { return QStringLiteral("Тёмная"); }
    QString settingsHelp() const override { return QStringLiteral("Помощь"); }
    QString settingsLogs() const override { return QStringLiteral("Логи"); }
    // The version string is inserted as given. For example, "2.3" gives "Версия 2.3".
    QString versionTitle(const QString& version) const override { return QStringLiteral("Версия %1").arg(version); }
    QString versionDownloading() const override { return QStringLiteral("Скачиваем обновление…"); }
    QString versionLatestAvailable(const QString& latest) const override
    {
        // Has a single marker. updateVersionAvailable says almost the same thing with the word
        // "версия" added.
        return QStringLiteral("Доступна %1").arg(latest);
    }
    QString versionViaStore(const QString& store) const override
    {
        // The store name is inserted after "в", so it must be in the prepositional case.
        return QStringLiteral("Обновления – в %1").arg(store);
    }
    // The prepositional "магазине" fits the «в %1» of versionViaStore. updateAppStore uses the
    // accusative "магазин" for updateOpenStore, so the two texts cannot be swapped.
    QString versionTheAppStore() const override { return QStringLiteral("магазине приложений"); }
    QString versionChecking() const override { return QStringLiteral("Проверяем…"); }
    QString versionCheck() const override { return QStringLiteral("Проверить обновления"); }
    QString versionCheckFailed() const override
    {
        return QStringLiteral("Не удалось проверить обновления – нет связи с сервером");
    }
    QString versionUpToDate() const override { return QStringLiteral("У вас последняя версия"); }

    // Routing screen
    QString routingWhatGoes() const override { return QStringLiteral("Что пускать через VPN"); }
    QString routingSubscriptionHint() const override
    {
        // Describes the routingModeSubscription mode, including its fallback: with no rules set,
        // everything goes through the VPN.
        return QStringLiteral("Правила, заданные для ключа в личном кабинете; без них – всё через VPN");
    }
    // The hint for routingModeRuDirect.
    QString routingRuDirectHint() const override { return QStringLiteral("Российские сайты и сервисы – мимо VPN"); }
    QString routingAdvanced() const override { return QStringLiteral("Дополнительно"); }
    QString routingBypassLan() const override { return QStringLiteral("Локальная сеть напрямую"); }
    QString routingBypassLanHint() const override { return QStringLiteral("Принтер, телевизор, роутер – мимо VPN"); }
    QString routingBlockAds() const override { return QStringLiteral("Блокировать рекламу"); }
    QString routingBlockAdsHint() const override { return QStringLiteral("Рекламные домены не загружаются"); }
    QString routingBlockQuic() const override { return QStringLiteral("Блокировать QUIC"); }
    QString routingBlockQuicHint() const override { return QStringLiteral("Видео через VPN идёт ровнее"); }
    QString routingFooter() const override
    {
        // The quoted «Как в подписке» repeats routingModeSubscription's text. Renaming that mode
        // means editing this footer too.
        return QStringLiteral("Изменения применяются сразу, без разрыва соединения. Правила «Как в подписке» задаются "
                              "у ключа в личном кабинете.");
    }
    QString routingKillSwitch() const override { return QStringLiteral("Блокировать интернет без VPN"); }
    QString routingKillSwitchFooter() const override
    {
        // The footer for routingKillSwitch. It is a single literal, wrapped onto its own line only
        // for width.
        return QStringLiteral(
            "Пока VPN должен работать, ничего не уходит мимо него – даже если соединение оборвалось.");
    }

    // Logs screen
    QString logsRefresh() const override { return QStringLiteral("Обновить"); }
    QString logsCopyAll() const override { return QStringLiteral("Скопировать всё"); }
    QString logsClear() const override { return QStringLiteral("Очистить"); }
    QString logsEmpty() const override { return QStringLiteral("Логи пусты"); }
    // Shown after logsCopyAll succeeds. logsEmpty covers the case with nothing to show.
    QString logsCopied() const override { return QStringLiteral("Логи скопированы в буфер обмена"); }

    // Update sheet
    QString updateRequired() const override { return QStringLiteral("Нужно обновить приложение"); }
    QString updateAvailable() const override { return QStringLiteral("Доступно обновление"); }
    QString updateVersionAvailable(const QString& latest) const override
    {
        // The version goes at %1. For example, "2.4" gives "Доступна версия 2.4".
        return QStringLiteral("Доступна версия %1").arg(latest);
    }
    // The installed version is inserted as given. For example, "2.3" gives "У вас 2.3".
    QString updateYouHave(const QString& version) const override { return QStringLiteral("У вас %1").arg(version); }
    QString updateUnsupported() const override
    {
        return QStringLiteral("Эта версия больше не поддерживается – без обновления подключение может не работать.");
    }
    QString updateConfirmInstall() const override
    {
        // Names the Android system window in which installation is confirmed.
        return QStringLiteral("Подтвердите установку в окне Android – ключи и настройки сохранятся.");
    }
    QString updatePermissionOpened() const override
    {
        // The two literals join into one paragraph made of two sentences, with no marker in
        // either.
        return QStringLiteral(
            "Разрешите Norv VPN устанавливать приложения в открывшихся настройках и вернитесь – обновление продолжится "
            "само. Настройки на телевизоре могут открываться несколько секунд.");
    }
    QString updatePermissionManual() const override
    {
        // The path between «» quotes lists the system menu names a user follows by hand. Two
        // alternatives, «Приложения» or «Безопасность», are given for the middle step.
        return QStringLiteral(
            "Разрешите установку вручную: «Настройки» → «Приложения» или «Безопасность» → «Установка неизвестных "
            "приложений» → Norv VPN. Затем вернитесь сюда – обновление продолжится само.");
    }
    QString updateWindowsNote() const override
    {
        return QStringLiteral("Приложение закроется на время установки, VPN отключится.");
    }
    // The reason goes after the colon. The lower-case update failures above read naturally in this
    // slot.
    QString updateFailed(const QString& error) const override { return QStringLiteral("Не получилось: %1").arg(error); }
    QString updateButton() const override { return QStringLiteral("Обновить"); }
    QString updateOpenStore(const QString& store) const override { return QStringLiteral("Открыть %1").arg(store); }
    // Uses the accusative case to fit «Открыть %1» in updateOpenStore. It is not the same text as
    // versionTheAppStore.
    QString updateAppStore() const override { return QStringLiteral("магазин приложений"); }
    QString updateDownload() const override { return QStringLiteral("Скачать"); }
    QString updateInstall() const override { return QStringLiteral("Установить"); }
    QString updateStartingDownload() const override { return QStringLiteral("Начинаем скачивание…"); }
    QString updateDownloadingPercent(qint64 percent) const override
    {
        // The last % is followed by no digit, so arg does not treat it as a marker and it stays
        // literal. For example, 42 gives "Скачиваем… 42%".
        return QStringLiteral("Скачиваем… %1%").arg(percent);
    }
    QString updateInstalling() const override { return QStringLiteral("Устанавливаем…"); }
    QString updateLater() const override { return QStringLiteral("Позже"); }

    // Add-server sheet
    QString addServer() const override { return QStringLiteral("Добавить сервер"); }
    QString pasteKey() const override { return QStringLiteral("Вставить ключ"); }
    QString manualKeyHint() const override { return QStringLiteral("Ключ vless:// или ссылка на подписку"); }
    QString addKeyButton() const override { return QStringLiteral("Добавить"); }
    QString supportedKeysHint() const override
    {
        // Lists the accepted schemes by their literal prefixes, which stay untranslated.
        return QStringLiteral("Подходят ключи vless://, hysteria2://, trojan:// и ссылки на подписку");
    }
    QString buyKeyButton() const override { return QStringLiteral("Купить ключ"); }
    QString findKeyNote() const override
    {
        return QStringLiteral("Ключ и ссылка на подписку – в личном кабинете, у каждого ключа кнопка «Установить».");
    }
    QString clipboardEmpty() const override
    {
        return QStringLiteral("В буфере обмена пусто – вставьте или введите ключ в поле");
    }
    // The error text goes after "Ошибка:" unchanged.
    QString importFailed(const QString& error) const override { return QStringLiteral("Ошибка: %1").arg(error); }
    QString fromScreen() const override { return QStringLiteral("С экрана"); }
    QString fromImage() const override { return QStringLiteral("Из картинки"); }
    QString chooseQrImage() const override { return QStringLiteral("Выберите картинку с QR-кодом"); }
    QString qrImageFilter() const override
    {
        // Only the word before the parentheses is prose. The patterns inside are file masks and
        // must stay exactly as written.
        return QStringLiteral("Картинки (*.png *.jpg *.jpeg *.webp *.bmp *.gif)");
    }
    QString dropQrImage() const override { return QStringLiteral("Перетащите сюда картинку с QR-кодом"); }
    QString qrNoCode() const override { return QStringLiteral("На картинке не найден QR-код"); }
    QString qrScreenFailed() const override { return QStringLiteral("Не удалось сделать снимок экрана"); }
    // The file name sits inside «» quotes. For example, "a.txt" gives "«a.txt» – не картинка".
    QString qrNotAPicture(const QString& file) const override { return QStringLiteral("«%1» – не картинка").arg(file); }

    // Subscription sheet
    QString validUntil() const override { return QStringLiteral("Действует до"); }
    QString trafficLabel() const override { return QStringLiteral("Трафик"); }
    QString trafficUsed() const override { return QStringLiteral("Использовано трафика"); }
    QString updatedLabel() const override { return QStringLiteral("Обновлена"); }
    QString subscriptionUpdateFailed(const QString& error) const override
    {
        // Begins with "Не обновилась" in the feminine form to agree with "подписка". The error
        // goes after the colon.
        return QStringLiteral("Не обновилась: %1").arg(error);
    }
    QString refreshServerList() const override { return QStringLiteral("Обновить список серверов"); }
    QString providerWebsite() const override { return QStringLiteral("Сайт провайдера"); }
    QString deleteSubscription() const override { return QStringLiteral("Удалить подписку"); }
    QString deleteSubscriptionTitle() const override { return QStringLiteral("Удалить подписку?"); }
    QString deleteSubscriptionText(const QString& title, qint64 n) const override
    {
        // title fills %1 and the count, turned into text with QString::number, fills %2 in one
        // pass. The count sits in parentheses, so no plural forms are needed: "«Дом» и все её
        // серверы (7) будут удалены с этого устройства."
        return QStringLiteral("«%1» и все её серверы (%2) будут удалены с этого устройства.")
            .arg(title, QString::number(n));
    }
    QString cancelButton() const override { return QStringLiteral("Отмена"); }
    QString deleteButton() const override { return QStringLiteral("Удалить"); }

    // Servers screen
    QString serversTitle() const override { return QStringLiteral("Серверы"); }
    QString checkPing() const override { return QStringLiteral("Проверить пинг"); }
    QString noServers() const override { return QStringLiteral("Нет серверов"); }
    QString noServersText() const override
    {
        return QStringLiteral("Отсканируйте QR-код, вставьте ключ или ссылку на подписку из личного кабинета.");
    }
    QString individualKeys() const override { return QStringLiteral("Отдельные ключи"); }
    // Describes the gesture for single keys only, matching the individualKeys section.
    QString swipeToDelete() const override { return QStringLiteral("Смахните ключ влево, чтобы удалить."); }
    QString fromAccount() const override { return QStringLiteral("Из аккаунта"); }
    QString subscriptionActions() const override { return QStringLiteral("Действия с подпиской"); }
    QString noSupportedServers() const override { return QStringLiteral("В подписке нет поддерживаемых серверов"); }
    QString countryLabel() const override { return QStringLiteral("Страна"); }
    QString homeAuto() const override { return QStringLiteral("Авто"); }
    QString autoSubtitle() const override { return QStringLiteral("Самый быстрый, переключается сам"); }
    // Begins in lower case, like keyExpires. The date is inserted as given: "1 марта" gives "истёк
    // 1 марта".
    QString keyExpired(const QString& date) const override { return QStringLiteral("истёк %1").arg(date); }
    QString keyExpires(const QString& date) const override { return QStringLiteral("истекает %1").arg(date); }
    QString deleteKeyTitle() const override { return QStringLiteral("Удалить ключ?"); }
    QString deleteKeyText(const QString& name) const override
    {
        // The name sits inside «» quotes. The masculine "удалён" agrees with "ключ" in
        // deleteKeyTitle.
        return QStringLiteral("«%1» будет удалён с этого устройства.").arg(name);
    }
    QString keyDeleted(const QString& name) const override { return QStringLiteral("Удалён: %1").arg(name); }
    // This text and the unusable texts after it are short noun phrases. Placed into
    // serverUnusable's %1, each reads after the colon.
    QString unusableRealityKey() const override { return QStringLiteral("Нет ключа REALITY"); }
    QString unusableRealityTransport() const override { return QStringLiteral("REALITY с этим транспортом"); }
    QString unusableRealityShortId() const override { return QStringLiteral("Неверный short ID REALITY"); }
    QString unusableRealityVerifyKey() const override { return QStringLiteral("Неверный ключ ML-DSA REALITY"); }
    QString unusableTransport() const override { return QStringLiteral("Транспорт не поддерживается"); }
    QString unusableVlessFlow() const override { return QStringLiteral("Flow VLESS не поддерживается"); }
    QString unusableVlessEncryption() const override { return QStringLiteral("Шифрование VLESS не поддерживается"); }
    QString unusableShadowsocksMethod() const override { return QStringLiteral("Шифр не поддерживается"); }
    QString unusableFinalmask() const override { return QStringLiteral("Неизвестная маскировка"); }
    QString serverUnusable(const QString& reason) const override
    {
        // The reason goes after the colon unchanged.
        return QStringLiteral("Этот сервер не работает с установленным ядром: %1").arg(reason);
    }
    QString noServerUsable(const QString& name, const QString& reason) const override
    {
        // name and reason fill %1 and %2 in one pass inside the parentheses. "A" and "B" give "(A:
        // B)".
        return QStringLiteral("Ни один сервер не подходит для установленного ядра (%1: %2)").arg(name, reason);
    }

    // Location sheet
    QString locationSubtitle() const override { return QStringLiteral("Ключ и ссылка останутся прежними"); }
    // The empty-list text for this sheet.
    QString noOtherCountries() const override { return QStringLiteral("Других стран пока нет"); }
    QString locationFooter() const override
    {
        // Tells the reader that the subscription's servers change right away and that a running
        // VPN reconnects by itself.
        return QStringLiteral("Серверы в подписке сменятся сразу. Если VPN включён, переподключимся сами.");
    }
    QString fastestLocation() const override { return QStringLiteral("Самая быстрая"); }
    // The subtitle of fastestLocation.
    QString fastestSubtitle() const override { return QStringLiteral("По задержке с этого устройства"); }
    QString keyCountryChanged(const QString& name) const override
    {
        // The new country name follows the colon. For example, "Германия" gives "Страна ключа:
        // Германия".
        return QStringLiteral("Страна ключа: %1").arg(name);
    }
    // Navigation shells
    QString shellConnection() const override { return QStringLiteral("Подключение"); }
    QString shellSettings() const override { return QStringLiteral("Настройки"); }
    QString shellRouting() const override { return QStringLiteral("Маршрутизация"); }
    QString shellAccount() const override { return QStringLiteral("Личный кабинет"); }
    QString shellProductName() const override { return QStringLiteral("Norv VPN"); }
    // The quoted «Авто» repeats homeAuto's text. Renaming that entry means editing this text as
    // well.
    QString shellViaAuto() const override { return QStringLiteral("через «Авто»"); }
    QString shellChooseServer() const override { return QStringLiteral("Выберите сервер в списке справа"); }
    QString shellServersEmpty() const override
    {
        return QStringLiteral("Вставьте ключ или ссылку на подписку из личного кабинета.");
    }
    QString shellSelected() const override { return QStringLiteral("выбран"); }

    // Tray menu, closing the window, desktop notifications
    QString trayVpnOff() const override { return QStringLiteral("VPN выключен"); }
    QString trayVpnConnecting() const override { return QStringLiteral("VPN подключается…"); }
    QString trayVpnOn() const override { return QStringLiteral("VPN включён"); }
    // Uses the same wording as homeBlocked with the clauses reversed. The two are independent
    // strings.
    QString trayVpnBlocked() const override { return QStringLiteral("VPN выключен – интернет заблокирован"); }
    QString trayVpnError(const QString& reason) const override
    {
        return QStringLiteral("VPN остановлен: %1").arg(reason);
    }
    QString trayServer(const QString& name) const override { return QStringLiteral("Сервер: %1").arg(name); }
    // Only the name of the server chosen by Auto is filled in. The "Авто" before the dash is fixed
    // text.
    QString trayServerAuto(const QString& name) const override { return QStringLiteral("Сервер: Авто – %1").arg(name); }
    QString trayNoServer() const override { return QStringLiteral("Сервер не выбран"); }
    QString trayConnect() const override { return QStringLiteral("Подключить"); }
    QString trayDisconnect() const override { return QStringLiteral("Отключить"); }
    QString trayServers() const override { return QStringLiteral("Сервер"); }
    QString trayMoreServers() const override { return QStringLiteral("Остальные серверы – в окне"); }
    QString trayShowWindow() const override { return QStringLiteral("Показать окно"); }
    QString trayQuit() const override { return QStringLiteral("Выйти"); }
    QString notifyKeepsRunningTitle() const override { return QStringLiteral("Norv VPN продолжает работать"); }
    QString notifyKeepsRunning() const override
    {
        // Points the reader to the tray icon menu as the way to quit, since closing the window
        // keeps the VPN running.
        return QStringLiteral("Окно закрыто, а VPN работает дальше – значок в трее. Выйти можно из его меню.");
    }
    QString notifyTunnelDropped() const override { return QStringLiteral("VPN отключился"); }
    QString notifyServerSwitched() const override { return QStringLiteral("Сервер переключён"); }
    QString notifyBlockedTitle() const override { return QStringLiteral("Интернет заблокирован"); }
    QString notifyBlocked() const override
    {
        // Two literals join into one paragraph with no marker.
        return QStringLiteral("VPN выключен, и блокировка не выпускает трафик. Переподключитесь или отключите "
                              "блокировку в Norv VPN.");
    }
    QString notifySubscriptionFailed(const QString& title) const override
    {
        // The subscription title sits inside «» quotes.
        return QStringLiteral("Не удалось обновить «%1»").arg(title);
    }
    QString closeQuestionTitle() const override { return QStringLiteral("Закрыть Norv VPN?"); }
    QString closeQuestionText() const override
    {
        // Explains the two choices offered by closeKeepVpn and closeDisconnect.
        return QStringLiteral("VPN включён. Он может работать и после закрытия окна – или отключиться сейчас.");
    }
    QString closeKeepVpn() const override { return QStringLiteral("Оставить VPN и закрыть"); }
    QString closeDisconnect() const override { return QStringLiteral("Отключить и закрыть"); }

    // Command-line control (norvctl)
    QString ctlHelpIntro() const override
    {
        // The two literals join into one paragraph describing both ways norvctl works. It has no
        // marker.
        return QStringLiteral("Управление Norv VPN из терминала. Когда приложение запущено, команды выполняет оно; "
                              "иначе norvctl работает с теми же настройками сам.");
    }
    QString ctlHelpCommands() const override { return QStringLiteral("Команды:"); }
    QString ctlHelpDiagnostics() const override { return QStringLiteral("Диагностика:"); }
    QString ctlHelpJson() const override { return QStringLiteral("--json выводит результат в JSON, для скриптов."); }
    QString ctlHelpImport() const override
    {
        // The «-» in quotes is the literal argument that makes norvctl read from standard input.
        // It must stay a bare hyphen in any translation.
        return QStringLiteral("Добавляет ключ или ссылку на подписку, как окно добавления сервера. Укажите «-» и "
                              "передайте их на стандартный ввод: в командной строке их видит любой пользователь "
                              "компьютера.");
    }
    QString ctlHelpList() const override
    {
        return QStringLiteral("Показывает серверы по подпискам, их задержку и выбранный сервер.");
    }
    QString ctlHelpRefresh() const override { return QStringLiteral("Обновляет одну подписку или все."); }
    QString ctlHelpPing() const override { return QStringLiteral("Измеряет задержку всех серверов."); }
    QString ctlHelpSelect() const override
    {
        // The word «auto» in quotes is the literal id users type. It stays in Latin letters,
        // unlike the displayed name "Авто".
        return QStringLiteral("Выбирает сервер по его id из списка или «auto»: самый быстрый сервер активной "
                              "подписки.");
    }
    QString ctlHelpConnect() const override { return QStringLiteral("Подключается к выбранному серверу."); }
    QString ctlHelpDisconnect() const override { return QStringLiteral("Отключается."); }
    QString ctlHelpStatus() const override
    {
        return QStringLiteral("Показывает, подключён ли VPN, сервер, время подключения и скорость.");
    }
    QString ctlHelpKillSwitch() const override
    {
        return QStringLiteral("Показывает, блокируется ли интернет без VPN, или включает и выключает блокировку.");
    }
    // Begins with the same phrase as ctlKillSwitchOff, and the two differ only in the final word.
    QString ctlKillSwitchOn() const override { return QStringLiteral("Блокировать интернет без VPN: включено"); }
    QString ctlKillSwitchOff() const override { return QStringLiteral("Блокировать интернет без VPN: выключено"); }
    // The usage line is inserted as given. It starts in lower case, like the other ctl error
    // texts.
    QString ctlUsage(const QString& usage) const override { return QStringLiteral("использование: %1").arg(usage); }
    QString ctlUnknownCommand(const QString& name) const override
    {
        return QStringLiteral("неизвестная команда %1").arg(name);
    }
    QString ctlUnknownOption(const QString& option) const override
    {
        return QStringLiteral("неизвестный параметр %1").arg(option);
    }
    QString ctlWrongArguments() const override { return QStringLiteral("неверное число аргументов"); }
    QString ctlConnected() const override { return QStringLiteral("Подключено"); }
    QString ctlDisconnected() const override { return QStringLiteral("Отключено"); }
    QString ctlServerLine(const QString& name) const override { return QStringLiteral("Сервер: %1").arg(name); }
    // The elapsed time follows "Подключено", the same word used alone by ctlConnected.
    QString ctlElapsedLine(const QString& time) const override { return QStringLiteral("Подключено %1").arg(time); }
    QString ctlLastErrorLine(const QString& reason, const QString& time) const override
    {
        // The template puts %2 before %1, while arg fills %1 with reason and %2 with time. So
        // reason "timeout" and time "12:00" give "Последнее отключение (12:00): timeout".
        return QStringLiteral("Последнее отключение (%2): %1").arg(reason, time);
    }
    QString ctlTimeUnknown() const override { return QStringLiteral("время неизвестно"); }
    QString ctlSpeedLine(const QString& down, const QString& up) const override
    {
        // down fills %1 and up fills %2 in one pass, with the unit written after each. "3.2" and
        // "0.8" give "Загрузка 3.2 Мбит/с, отдача 0.8 Мбит/с".
        return QStringLiteral("Загрузка %1 Мбит/с, отдача %2 Мбит/с").arg(down, up);
    }
    QString ctlNoServerSelected() const override
    {
        return QStringLiteral("Сервер не выбран: сначала добавьте ключ или выберите сервер");
    }
    // The id is inserted as typed, with no quotes.
    QString ctlNoSuchServer(const QString& id) const override { return QStringLiteral("Нет сервера с id %1").arg(id); }
    QString ctlAmbiguousServer(const QString& id) const override
    {
        // Asks for a longer id when the one given matches more than one server.
        return QStringLiteral("Id %1 есть у нескольких серверов: укажите его полнее").arg(id);
    }
    QString ctlNoSuchSubscription(const QString& id) const override
    {
        return QStringLiteral("Нет подписки с id %1").arg(id);
    }
    QString ctlAutoNeedsSubscription() const override
    {
        // The quoted «Авто» repeats homeAuto's text.
        return QStringLiteral("«Авто» выбирает среди серверов подписки: сначала выберите один из них");
    }
    QString ctlSelected(const QString& name) const override { return QStringLiteral("Выбран: %1").arg(name); }
    QString ctlSelectedAuto(const QString& title) const override
    {
        // Uses the neuter "Выбрано" to agree with «Авто», while ctlSelected uses the masculine
        // "Выбран" for a server. The title sits inside «» quotes.
        return QStringLiteral("Выбрано: «Авто» в «%1»").arg(title);
    }
    QString ctlConnectTimedOut() const override { return QStringLiteral("Подключение не установилось вовремя"); }
    QString ctlDisconnectTimedOut() const override { return QStringLiteral("Туннель не остановился вовремя"); }
    QString ctlTunnelDidNotStart() const override { return QStringLiteral("Туннель остановился при подключении"); }
    QString ctlNoSubscriptions() const override { return QStringLiteral("Нет подписок для обновления"); }
    QString ctlRefreshed(const QString& title, qint64 n) const override
    {
        // The parameter order is (title, n), but plural takes n first and fills %1 with it. The
        // chained .arg(title) then fills %2. With "Дом", n = 5 and the many form, the result is
        // "«Дом»: 5 серверов".
        return plural(n, u"«%2»: %1 сервер", u"«%2»: %1 сервера", u"«%2»: %1 серверов").arg(title);
    }
    QString ctlRefreshFailed(const QString& title, const QString& error) const override
    {
        // title and error fill %1 and %2 in one pass.
        return QStringLiteral("«%1»: обновить не удалось: %2").arg(title, error);
    }
    QString ctlAppBusy() const override
    {
        return QStringLiteral("Другой процесс Norv VPN занят настройками; попробуйте позже");
    }
    QString ctlAppNoAnswer() const override { return QStringLiteral("Norv VPN не ответил вовремя"); }
    QString ctlInputTooLarge(qint64 mebibytes) const override
    {
        // mebibytes is printed as a plain integer before "МиБ". For example, 16 gives "На
        // стандартном вводе больше 16 МиБ — …".
        return QStringLiteral("На стандартном вводе больше %1 МиБ — больше любого ключа или подписки").arg(mebibytes);
    }

    // Texts for saving and reading stored data. storeDamaged points to the same «Настройки → Логи»
    // place as importUnreadableFormat.
    QString storeNoSpace() const override { return QStringLiteral("Недостаточно места на диске для сохранения"); }
    QString storeSaveFailed(const QString& error) const override
    {
        return QStringLiteral("Не удалось сохранить: %1").arg(error);
    }
    QString storeDamaged() const override
    {
        // The two literals join into one paragraph with no marker. storeDamagedKept and
        // storeDamagedUnread below carry shorter forms of the same message.
        return QStringLiteral("Часть сохранённых данных не прочитана и сохранена отдельно. "
                              "Подробности в «Настройки → Логи».");
    }
    QString storeDamagedKept(const QString& path) const override
    {
        // The path of the saved copy is inserted after "в" unchanged.
        return QStringLiteral("Часть сохранённых данных не прочитана; копия сохранена в %1").arg(path);
    }
    QString storeDamagedUnread() const override { return QStringLiteral("Часть сохранённых данных не прочитана"); }
    QString importTooManyServers(qint64 n, qint64 limit) const override
    {
        // The chained arg calls fill the lowest remaining marker each time, first %1 with n and
        // then %2 with limit. So 1200 and 1000 give "В подписке серверов: 1200; импортировать
        // можно не больше 1000".
        return QStringLiteral("В подписке серверов: %1; импортировать можно не больше %2").arg(n).arg(limit);
    }

private:
    // The form for `n` with %1 replaced by n. The fractional "other" form
    // equals the few form and is never reached by whole counts.
    static QString plural(qint64 n, QStringView one, QStringView few, QStringView many);
};

} // namespace norv
