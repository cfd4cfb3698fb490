// Prose in eleven languages for the decoding tests, as UTF-8: sentences of the message
// catalogues of Debian packages (msgunfmt of /usr/share/locale/LANG/LC_MESSAGES/*.mo), so that
// the detector and the readings meet the letters of real text. Each sample's lines end in a line
// feed; its first line is what a test looks for on the first page.
#ifndef PAGREL_TESTS_PROSESAMPLES_H
#define PAGREL_TESTS_PROSESAMPLES_H

#include <string>

namespace prose {

// apt, gettext-runtime (el)
const char* const kGreek =
    "Άκυρος τύπος γνωρίσματος (αναμένεται συμβολοσειρά byte)\n"
    "Το μήνυμα απάντησης υπερχείλισε την ενδιάμεση μνήμη.\n"
    "Φαίνεται πως το AutoRemover κατέστρεψε κάτι ενώ δεν θα έπρεπε. Παρακαλείστε να υποβάλλετε αναφορά σφάλματος για το apt.\n"
    "Εσωτερικό σφάλμα: Η υπογραφή είναι καλή, αλλά αδυναμία προσδιορισμού του αποτυπώματος?!\n";

// apt, PackageKit (ja)
const char* const kJapanese =
    "警告: 以下の不可欠パッケージが削除されます。 何をしようとしているか本当にわかっていない場合は、実行してはいけません!\n"
    "重大なセキュリティー更新がインストールされたので、更新を完了するためにログアウトとログインを行って下さい。\n"
    "重大なセキュリティー更新がインストールされたので、更新を完了するためにコンピューターを再起動してください。\n";

// coreutils, gtk20 (zh_CN)
const char* const kChinese =
    "本软件是自由软件；要获知复制该软件的条件，请参阅 GNU 公共许可证 第二版或其更新的版本。本软件【不】提供任何担保。\n"
    "单击此调色板项可以将其变为当前颜色。要更改此项，请将颜色拖曳到此处，或者用鼠标右键单击之，然后选择“在此保存颜色”。\n"
    "先前选中的颜色，相对于您正选中的颜色。您可以拖动此颜色到调色板，或拖动此颜色到下一个颜色样品格内以作为当前选中颜色。\n";

// coreutils, gtk20 (zh_TW)
const char* const kChineseTraditional =
    "這是自由軟體﹔軟體複製的授權條款，請參閱 GNU 通用公用許可證 第二版或更新的版本。本軟體【不】提供任何保証。\n"
    "按下本色盤項目會以作為目前選擇的顏色。如要更改本項目，可將顏色拖曳到此處或 按滑鼠右鍵並選擇「儲存此顏色」。\n";

// apt (ko)
const char* const kKorean =
    "몇몇 패키지를 설치할 수 없습니다. 요청한 상황이 불가능할 수도 있고, 불안정 배포판을 사용해서 일부 필요한 패키지를 아직 만들지 않았거나, 아직 Incoming에서 나오지 않은 경우일 수도 있습니다.\n"
    "경고: 꼭 필요한 다음 패키지를 지우게 됩니다. 무슨 일을 하고 있는 지 정확히 알지 못한다면 지우지 마십시오!\n";

// apt, glib20 (uk)
const char* const kUkrainian =
    "Автентифікаційне попередження не прийнято до уваги.\n"
    "Чи хочете ви видалити всі раніше завантажені .deb файли?\n"
    "Необхідно видалити пакунки, але видалення заборонене.\n"
    "Документ раптово закінчився у середині теґу, що відкривав елемент.\n";

// apt (ru)
const char* const kRussian =
    "Предупреждение об аутентификации не принято во внимание.\n"
    "Вы хотите принять эти изменения и продолжить обновление из этого репозитория?\n"
    "Выполнение dpkg завершилось с ошибкой. У вас есть права суперпользователя?\n";

// PackageKit, gtk20, apt (he)
const char* const kHebrew =
    "נא לצאת מהחשבון לצורך השלמת העדכון, מכיוון שהותקנו עדכוני אבטחה חשובים.\n"
    "נא להפעיל את המחשב מחדש לצורך השלמת העדכון, מכיוון שעדכוני אבטחה חשובים התוקנו.\n"
    "יש ללחוץ על הטפטפת ואז ללחוץ על צבע כלשהו במסך לבחירת אותו הצבע.\n"
    "אין להתקין את החבילות האלו אלמלא השתכנעת שבטוח לעשות זאת.\n";

// apt (tr)
const char* const kTurkish =
    "Daha önceden indirilmiş .deb dosyalarını silmek istiyor musunuz?\n"
    "'dpkg' çalıştırılamadı. root olduğunuzdan emin misiniz?\n"
    "AutoRemover yapmaması gereken bir yıkıma sebep oldu. Lütfen apt hakkında bir hata raporu doldurun.\n"
    "İç hata, InstallPackages bozuk paketler ile çağrıldı!\n"
    "İç hata: İmza iyi, ancak anahtar parmak izi belirlenemedi?!\n";

// apt (de)
const char* const kGerman =
    "Überprüfen Sie, ob das Paket »dpkg-dev« installiert ist.\n"
    "Möchten Sie diese Änderungen übernehmen und mit der Aktualisierung von diesem Depot fortfahren?\n"
    "Möchten Sie alle bisher heruntergeladenen .deb-Dateien löschen?\n"
    "Interner Fehler, der Problemlöser hat etwas beschädigt.\n";

// apt (fr)
const char* const kFrench =
    "Un serveur proxy a été spécifié, mais aucun script de connexion, Acquire::ftp::ProxyLogin est vide.\n"
    "Au moins une signature non valable a été rencontrée.\n"
    "Veuillez vérifier si le paquet dpkg-dev est installé.\n"
    "Souhaitez-vous accepter ces modifications et continuer à mettre à jour depuis ce dépôt ?\n"
    "Voulez-vous effacer les fichiers .deb précédemment téléchargés ?\n";

// The first line of a sample, without its line feed.
inline std::string firstLine(const char* sample) {
    std::string s(sample);
    return s.substr(0, s.find('\n'));
}

}  // namespace prose

#endif
