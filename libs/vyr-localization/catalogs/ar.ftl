## Dialog buttons
vyr_ok = حسنًا
vyr_cancel = إلغاء
vyr_yes = نعم
vyr_no = لا
vyr_done = تم
vyr_save = حفظ
vyr_open = فتح
vyr_open_folder = اختيار مجلد
vyr_close = إغلاق
vyr_delete = حذف

## Standard menu commands
vyr_cut = قص
vyr_copy = نسخ
vyr_paste = لصق
vyr_select_all = تحديد الكل
vyr_undo = تراجع
vyr_redo = إعادة
vyr_about = حول
vyr_quit = إنهاء
vyr_preferences = التفضيلات
vyr_minimize = تصغير
vyr_fullscreen = الدخول إلى وضع ملء الشاشة

## Menu titles and commands that name the application
vyr_edit = تحرير
vyr_about_app = حول { $app }
vyr_quit_app = إنهاء { $app }

## Window management
vyr_window = نافذة
vyr_new_window = نافذة جديدة
vyr_zoom = تكبير/تصغير
vyr_bring_all_front = إحضار الكل إلى المقدمة

## Settings
vyr_settings_language = اللغة
vyr_settings_theme = المظهر
vyr_theme_light = فاتح
vyr_theme_dark = داكن
vyr_theme_system = النظام
vyr_toggle_sidebar = إظهار الشريط الجانبي أو إخفاؤه
vyr_navigation_menu = قائمة التنقل
vyr_stepper_decrement = تقليل
vyr_stepper_increment = زيادة
vyr_file = ملف
vyr_view = عرض
vyr_help = مساعدة
vyr_menu = القائمة
vyr_services = الخدمات
vyr_hide = إخفاء
vyr_hide_others = إخفاء الآخرين
vyr_show_all = إظهار الكل

## Colour picker
vyr_color = الألوان
vyr_color_hue = تدرج اللون
vyr_color_shade = التشبع والسطوع
vyr_color_opacity = العتامة

## Settings and about surfaces
vyr_settings = الإعدادات
vyr_check_for_updates = البحث عن تحديثات…
vyr_settings_general = عام
vyr_settings_updates = التحديثات
vyr_about_version = الإصدار { $version }
vyr_about_build = البنية { $build }
vyr_about_website = الموقع الإلكتروني
vyr_about_source = الشيفرة المصدرية
vyr_about_privacy = سياسة الخصوصية
vyr_about_licenses = التراخيص
vyr_about_acknowledgements = شكر وتقدير
vyr_settings_done = تم
