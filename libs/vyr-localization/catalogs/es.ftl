## Dialog buttons
vyr_ok = Aceptar
vyr_cancel = Cancelar
vyr_yes = Sí
vyr_no = No
vyr_done = Listo
vyr_save = Guardar
vyr_open = Abrir
vyr_open_folder = Elegir carpeta
vyr_close = Cerrar
vyr_delete = Eliminar

## Standard menu commands
vyr_cut = Cortar
vyr_copy = Copiar
vyr_paste = Pegar
vyr_select_all = Seleccionar todo
vyr_undo = Deshacer
vyr_redo = Rehacer
vyr_about = Acerca de
vyr_quit = Salir
vyr_preferences = Preferencias
vyr_minimize = Minimizar
vyr_fullscreen = Activar pantalla completa

## Menu titles and commands that name the application
vyr_edit = Edición
vyr_about_app = Acerca de { $app }
vyr_quit_app = Salir de { $app }

## Window management
vyr_window = Ventana
vyr_new_window = Nueva ventana
vyr_zoom = Zoom
vyr_bring_all_front = Traer todo al frente

## Settings
vyr_settings_language = Idioma
vyr_settings_theme = Apariencia
vyr_theme_light = Claro
vyr_theme_dark = Oscuro
vyr_theme_system = Sistema
vyr_toggle_sidebar = Mostrar u ocultar la barra lateral
vyr_navigation_menu = Menú de navegación
vyr_stepper_decrement = Disminuir
vyr_stepper_increment = Aumentar
vyr_file = Archivo
vyr_view = Ver
vyr_help = Ayuda
vyr_menu = Menú
vyr_services = Servicios
vyr_hide = Ocultar
vyr_hide_others = Ocultar otros
vyr_show_all = Mostrar todo

## Colour picker
vyr_color = Colores
vyr_color_hue = Tono
vyr_color_shade = Saturación y brillo
vyr_color_opacity = Opacidad

## Settings and about surfaces
vyr_settings = Configuración
vyr_check_for_updates = Buscar actualizaciones…
vyr_settings_general = General
vyr_settings_updates = Actualizaciones
vyr_about_version = Versión { $version }
vyr_about_build = Compilación { $build }
vyr_about_website = Sitio web
vyr_about_source = Código fuente
vyr_about_privacy = Política de privacidad
vyr_about_licenses = Licencias
vyr_about_acknowledgements = Agradecimientos
vyr_settings_done = Listo
