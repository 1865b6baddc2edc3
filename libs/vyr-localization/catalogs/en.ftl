## Dialog buttons
vyr_ok = OK
vyr_cancel = Cancel
vyr_yes = Yes
vyr_no = No
vyr_done = Done
vyr_save = Save
vyr_open = Open
vyr_open_folder = Choose Folder
vyr_close = Close
vyr_delete = Delete

## Standard menu commands
vyr_cut = Cut
vyr_copy = Copy
vyr_paste = Paste
vyr_select_all = Select All
vyr_undo = Undo
vyr_redo = Redo
vyr_about = About
vyr_quit = Quit
vyr_preferences = Preferences
vyr_minimize = Minimize
vyr_fullscreen = Enter Full Screen

## Menu titles and commands that name the application
vyr_edit = Edit
vyr_about_app = About { $app }
vyr_quit_app = Quit { $app }

## Window management
vyr_window = Window
vyr_new_window = New Window
vyr_zoom = Zoom
vyr_bring_all_front = Bring All to Front

## Settings
vyr_settings_language = Language
vyr_settings_theme = Appearance
vyr_theme_light = Light
vyr_theme_dark = Dark
vyr_theme_system = System
vyr_toggle_sidebar = Toggle Sidebar
vyr_navigation_menu = Navigation menu
vyr_stepper_decrement = Decrease
vyr_stepper_increment = Increase
vyr_file = File
vyr_view = View
vyr_help = Help
vyr_menu = Menu
vyr_services = Services
vyr_hide = Hide
vyr_hide_others = Hide Others
vyr_show_all = Show All

## Colour picker
vyr_color = Colors
vyr_color_hue = Hue
vyr_color_shade = Saturation and brightness
vyr_color_opacity = Opacity

## Settings and about surfaces
vyr_settings = Settings
vyr_check_for_updates = Check for Updates…
vyr_settings_general = General
vyr_settings_updates = Updates
vyr_about_version = Version { $version }
vyr_about_build = Build { $build }
vyr_about_website = Website
vyr_about_source = Source Code
vyr_about_privacy = Privacy Policy
vyr_about_licenses = Licenses
vyr_about_acknowledgements = Acknowledgements
vyr_settings_done = Done
