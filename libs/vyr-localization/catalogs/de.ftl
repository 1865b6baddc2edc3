## Dialog buttons
vyr_ok = OK
vyr_cancel = Abbrechen
vyr_yes = Ja
vyr_no = Nein
vyr_done = Fertig
vyr_save = Speichern
vyr_open = Öffnen
vyr_open_folder = Ordner auswählen
vyr_close = Schließen
vyr_delete = Löschen

## Standard menu commands
vyr_cut = Ausschneiden
vyr_copy = Kopieren
vyr_paste = Einfügen
vyr_select_all = Alles auswählen
vyr_undo = Rückgängig
vyr_redo = Wiederholen
vyr_about = Über
vyr_quit = Beenden
vyr_preferences = Einstellungen
vyr_minimize = Minimieren
vyr_fullscreen = Vollbildmodus aktivieren

## Menu titles and commands that name the application
vyr_edit = Bearbeiten
vyr_about_app = Über { $app }
vyr_quit_app = { $app } beenden

## Window management
vyr_window = Fenster
vyr_new_window = Neues Fenster
vyr_zoom = Zoomen
vyr_bring_all_front = Alle nach vorne bringen

## Settings
vyr_settings_language = Sprache
vyr_settings_theme = Erscheinungsbild
vyr_theme_light = Hell
vyr_theme_dark = Dunkel
vyr_theme_system = System
vyr_toggle_sidebar = Seitenleiste ein-/ausblenden
vyr_navigation_menu = Navigationsmenü
vyr_stepper_decrement = Verringern
vyr_stepper_increment = Erhöhen
vyr_file = Datei
vyr_view = Ansicht
vyr_help = Hilfe
vyr_menu = Menü
vyr_services = Dienste
vyr_hide = Ausblenden
vyr_hide_others = Andere ausblenden
vyr_show_all = Alle einblenden

## Colour picker
vyr_color = Farben
vyr_color_hue = Farbton
vyr_color_shade = Sättigung und Helligkeit
vyr_color_opacity = Deckkraft

## Settings and about surfaces
vyr_settings = Einstellungen
vyr_check_for_updates = Nach Updates suchen…
vyr_settings_general = Allgemein
vyr_settings_updates = Updates
vyr_about_version = Version { $version }
vyr_about_build = Build { $build }
vyr_about_website = Website
vyr_about_source = Quellcode
vyr_about_privacy = Datenschutzerklärung
vyr_about_licenses = Lizenzen
vyr_about_acknowledgements = Danksagungen
vyr_settings_done = Fertig
