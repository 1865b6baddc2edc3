/*
 * Holds the editor's texts in one table, a row per message with its key, its English and its
 * French, and turns that table into two catalog texts. editor_messages hands out the table itself,
 * while english_catalog and french_catalog run the same loop with a different language flag.
 * Because both texts come from the same rows, their keys and order cannot drift apart, and a
 * message is added or renamed in one place. The table is fixed at compile time and nothing here
 * changes it, so the calls need no order and no lock.
 */
#include "catalogs.hpp"

namespace vyr::editor {

namespace {

// clang-format off
constexpr std::array<Message, kMessageCount> kMessages{{
    {"app_title", "Vyr Editor", "Vyr Editor"},
    {"file_menu", "File", "Fichier"},
    {"edit_menu", "Edit", "Édition"},
    {"view_menu", "View", "Présentation"},
    {"new_doc", "New document", "Nouveau document"},
    {"open", "Open…", "Ouvrir…"},
    {"save", "Save", "Enregistrer"},
    {"save_as", "Save as…", "Enregistrer sous…"},
    {"save_all", "Save all", "Tout enregistrer"},
    {"close", "Close document", "Fermer le document"},
    {"close_all", "Close all", "Tout fermer"},
    {"duplicate_doc", "Duplicate document", "Dupliquer le document"},
    {"reopen", "Reopen closed tab", "Rouvrir le dernier onglet"},
    {"recent", "Recent", "Récents"},
    {"clear_recent", "Clear recent", "Effacer les récents"},
    {"restore", "Restore", "Restaurer"},
    {"examples", "Examples", "Exemples"},
    {"outline", "Outline", "Plan"},
    {"no_outline", "No headings", "Aucun titre"},
    {"workspace", "Workspace", "Espace de travail"},
    {"documents", "Documents", "Documents"},
    {"sidebar", "Toggle sidebar", "Afficher ou masquer le panneau latéral"},
    {"editor", "Editor", "Éditeur"},
    {"untitled", "Untitled", "Sans titre"},
    {"copy_name", "copy", "copie"},
    {"unsaved", "Unsaved", "Non enregistré"},
    {"saved", "Saved", "Enregistré"},
    {"cancel", "Cancel", "Annuler"},
    {"discard", "Discard", "Abandonner"},
    {"confirm_close", "Save changes before closing?", "Enregistrer les modifications avant de fermer\u00a0?"},
    {"confirm_revert", "Discard edits and return to the saved version?", "Abandonner les modifications et restaurer la version enregistrée\u00a0?"},
    {"open_error", "Couldn’t open this file. Choose UTF-8 text up to 32 MiB.", "Ouverture impossible. Choisissez un texte UTF-8 de 32\u00a0Mio maximum."},
    {"save_error", "Couldn’t save. Your changes are still open.", "Échec de l’enregistrement. Vos modifications restent ouvertes."},
    {"save_limit", "The document exceeds the 32 MiB save limit.", "Le document dépasse la limite de 32\u00a0Mio."},
    {"conflict", "The file has changed on disk. Use Save as to keep both versions.", "Le fichier a changé sur le disque. Utilisez Enregistrer sous pour conserver les deux versions."},
    {"restore_error", "Some edits are too large for automatic recovery. Save your work.", "Certains documents sont trop volumineux pour la récupération automatique. Enregistrez votre travail."},
    {"recovered", "Recovered unsaved documents", "Documents non enregistrés récupérés"},
    {"unavailable", "The editor could not start. Check that the system web view is available.", "Impossible de démarrer l’éditeur. Vérifiez la disponibilité du navigateur intégré."},
    {"file_actions", "File actions", "Actions sur le fichier"},
    {"undo", "Undo", "Annuler"},
    {"redo", "Redo", "Rétablir"},
    {"find", "Find", "Rechercher"},
    {"replace", "Replace", "Remplacer"},
    {"replace_all", "Replace all", "Tout remplacer"},
    {"previous", "Previous", "Précédent"},
    {"next", "Next", "Suivant"},
    {"match_case", "Match case", "Respecter la casse"},
    {"whole_word", "Whole word", "Mot entier"},
    {"regex", "Regular expression", "Expression régulière"},
    {"invalid", "Invalid pattern", "Motif non valide"},
    {"matches", "Matches", "Occurrences"},
    {"go_to", "Go to line", "Aller à la ligne"},
    {"go", "Go", "Aller"},
    {"add_cursor", "Add cursor", "Ajouter un curseur"},
    {"single_cursor", "Single cursor", "Curseur unique"},
    {"duplicate_line", "Duplicate line", "Dupliquer la ligne"},
    {"toggle_comment", "Toggle comment", "Commenter ou décommenter"},
    {"select_all", "Select all", "Tout sélectionner"},
    {"indent", "Indent", "Augmenter le retrait"},
    {"outdent", "Outdent", "Réduire le retrait"},
    {"bold", "Bold", "Gras"},
    {"italic", "Italic", "Italique"},
    {"link", "Link", "Lien"},
    {"heading", "Heading", "Titre"},
    {"code", "Code", "Code"},
    {"settings", "Editor settings", "Réglages de l’éditeur"},
    {"appearance", "Appearance", "Apparence"},
    {"system", "System", "Système"},
    {"daylight", "Daylight", "Jour"},
    {"midnight", "Midnight", "Minuit"},
    {"sepia", "Sepia", "Sépia"},
    {"forest", "Forest", "Forêt"},
    {"font_size", "Font size", "Taille de police"},
    {"font", "Font", "Police"},
    {"mono", "Monospace", "Chasse fixe"},
    {"sans", "Sans serif", "Sans empattement"},
    {"serif", "Serif", "Avec empattement"},
    {"wrap", "Wrap lines", "Retour à la ligne automatique"},
    {"numbers", "Line numbers", "Numéros de ligne"},
    {"spelling", "Spelling", "Orthographe"},
    {"spell_hint", "Underline possible misspellings", "Souligner les fautes possibles"},
    {"tab_size", "Tab size", "Largeur des tabulations"},
    {"syntax", "Syntax", "Syntaxe"},
    {"highlights", "Highlights", "Surlignages"},
    {"highlight_help", "Words to highlight, one per line", "Mots à surligner, un par ligne"},
    {"highlight_color", "Highlight colour", "Couleur de surlignage"},
    {"keyword", "Keyword", "Mot-clé"},
    {"string_color", "String colour", "Couleur des chaînes"},
    {"reset", "Reset", "Réinitialiser"},
    {"focus", "Focus mode", "Mode concentration"},
    {"exit_focus", "Exit focus mode", "Quitter le mode concentration"},
    {"line", "Ln", "Ln"},
    {"column", "Col", "Col"},
    {"words", "Words", "Mots"},
    {"characters", "Characters", "Caractères"},
    {"cursors", "Cursors", "Curseurs"},
    {"selection", "Selected", "Sélection"},
    {"line_ending", "Line ending", "Fin de ligne"},
    {"encoding", "Encoding", "Encodage"},
    {"utf8", "UTF-8", "UTF-8"},
    {"bom", "UTF-8 BOM", "UTF-8 avec BOM"},
    {"lf", "LF", "LF"},
    {"crlf", "CRLF", "CRLF"},
    {"cr", "CR", "CR"},
    {"plain", "Plain text", "Texte brut"},
    {"markdown", "Markdown", "Markdown"},
    {"rust", "Rust", "Rust"},
    {"javascript", "JavaScript", "JavaScript"},
    {"typescript", "TypeScript", "TypeScript"},
    {"html", "HTML", "HTML"},
    {"css", "CSS", "CSS"},
    {"python", "Python", "Python"},
    {"json", "JSON", "JSON"},
    {"sql", "SQL", "SQL"},
    {"yaml", "YAML", "YAML"},
    {"xml", "XML", "XML"},
    {"go_lang", "Go", "Go"},
    {"java", "Java", "Java"},
    {"cpp", "C++", "C++"},
    {"source_files", "Source files", "Fichiers source"},
    {"file_name", "File name", "Nom du fichier"},
    {"download", "Download", "Télécharger"},
    {"download_started", "Download started", "Téléchargement commencé"},
    // The page's own labels, beyond the catalog's first 123.
    {"mixed", "Mixed", "Mixte"},
    {"commands", "Commands", "Commandes"},
    {"revert", "Revert to saved", "Revenir à la version enregistrée"},
    // Why a file did not open or save, and a recovery that failed.
    {"not_found", "not found", "introuvable"},
    {"is_folder", "a folder, not a file", "un dossier, pas un fichier"},
    {"not_utf8", "not UTF-8 text", "pas un texte UTF-8"},
    {"too_large", "larger than 32 MiB", "plus de 32\u00a0Mio"},
    {"permission_denied", "permission denied", "accès refusé"},
    {"unreadable", "could not be read", "illisible"},
    {"recovery_failed", "Recovery failed: the stored data could not be read. It was kept aside.", "Échec de la récupération\u00a0: les données enregistrées étaient illisibles. Elles ont été mises de côté."},
    // Why a downloaded copy was not saved, beside the reasons above.
    {"not_a_folder", "a file, not a folder", "un fichier, pas un dossier"},
    // A download that was not saved, and a drop of more files than one drop takes.
    {"download_error", "Couldn’t save the download in", "Impossible d’enregistrer le téléchargement dans"},
    {"drop_limit", "Drop at most 256 files at a time.", "Déposez au plus 256\u00a0fichiers à la fois."},
    // Why a file did not open or save, beyond the reasons above.
    {"contains_nul", "contains NUL bytes", "contient des octets NUL"},
    {"read_only_disk", "the disk is read-only", "le disque est en lecture seule"},
    {"disk_full", "the disk is full", "le disque est plein"},
    // How to leave the text (said to screen readers and in the palette); a palette filter that finds nothing.
    {"text_hint", "Tab indents. To leave the text: Escape, then Tab.", "Tab indente. Pour quitter le texte\u00a0: Échap, puis Tab."},
    {"no_commands", "No matching command", "Aucune commande correspondante"},
}};
// clang-format on

std::string catalog_text(bool french) {
    std::string out =
        french ? "# Messages de Vyr Editor en français.\r\n# Mêmes clés et même ordre que le catalogue anglais.\r\n\r\n"
               : "# Vyr Editor messages in English.\r\n# Same keys and order as the French catalog.\r\n\r\n";
    // The loop runs over the whole array, past kCatalogCount, so the page's own labels are in the
    // text too. The number of rows and kMessageCount must agree: an extra row does not compile,
    // but a missing one leaves a last element with empty views, which would come out here as a
    // line holding just " = ".
    for (const Message& m : kMessages) {
        // The key goes out as it stands, so it must be a valid Fluent identifier: a letter first,
        // then letters, digits, "_" or "-". Nothing here looks for duplicates, so a new row needs
        // a key that no other row has.
        out += m.key;
        // The row {"save", "Save", "Enregistrer"} becomes "save = Save" in the English text and
        // "save = Enregistrer" in the French one.
        out += " = ";
        out += french ? m.fr : m.en;
        // The last message gets its line end too, so the text closes with CRLF and has three lines
        // more than there are messages: 3 + 141 = 144.
        out += "\r\n";
    }
    return out;
}

}  // namespace

// The reference stays valid for the whole run, as the table has static storage and its views point
// at string literals. A caller can therefore keep a key or a text from it without copying the
// characters.
const std::array<Message, kMessageCount>& editor_messages() { return kMessages; }
// Builds a new string on each call, which the caller owns; a caller that needs the text often does
// better to hold on to the result.
std::string english_catalog() { return catalog_text(false); }
// Differs from the English text in the heading and the right-hand sides; a row such as "markdown"
// reads the same in both.
std::string french_catalog() { return catalog_text(true); }

}  // namespace vyr::editor
