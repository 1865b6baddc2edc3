## Dialog buttons
vyr_ok = OK
vyr_cancel = Annuler
vyr_yes = Oui
vyr_no = Non
vyr_done = Terminé
vyr_save = Enregistrer
vyr_open = Ouvrir
vyr_open_folder = Choisir un dossier
vyr_close = Fermer
vyr_delete = Supprimer

## Standard menu commands
vyr_cut = Couper
vyr_copy = Copier
vyr_paste = Coller
vyr_select_all = Tout sélectionner
vyr_undo = Annuler
vyr_redo = Rétablir
vyr_about = À propos
vyr_quit = Quitter
vyr_preferences = Préférences
vyr_minimize = Réduire
vyr_fullscreen = Passer en plein écran

## Menu titles and commands that name the application
vyr_edit = Édition
vyr_about_app = À propos de { $app }
vyr_quit_app = Quitter { $app }

## Window management
vyr_window = Fenêtre
vyr_new_window = Nouvelle fenêtre
vyr_zoom = Zoom
vyr_bring_all_front = Tout ramener au premier plan

## Settings
vyr_settings_language = Langue
vyr_settings_theme = Apparence
vyr_theme_light = Clair
vyr_theme_dark = Sombre
vyr_theme_system = Système
vyr_toggle_sidebar = Afficher ou masquer la barre latérale
vyr_navigation_menu = Menu de navigation
vyr_stepper_decrement = Diminuer
vyr_stepper_increment = Augmenter
vyr_file = Fichier
vyr_view = Affichage
vyr_help = Aide
vyr_menu = Menu
vyr_services = Services
vyr_hide = Masquer
vyr_hide_others = Masquer les autres
vyr_show_all = Tout afficher

## Colour picker
vyr_color = Couleurs
vyr_color_hue = Teinte
vyr_color_shade = Saturation et luminosité
vyr_color_opacity = Opacité

## Settings and about surfaces
vyr_settings = Paramètres
vyr_check_for_updates = Rechercher des mises à jour…
vyr_settings_general = Général
vyr_settings_updates = Mises à jour
vyr_about_version = Version { $version }
vyr_about_build = Compilation { $build }
vyr_about_website = Site web
vyr_about_source = Code source
vyr_about_privacy = Politique de confidentialité
vyr_about_licenses = Licences
vyr_about_acknowledgements = Remerciements
vyr_settings_done = Terminé
