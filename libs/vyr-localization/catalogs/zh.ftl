## Dialog buttons
vyr_ok = 确定
vyr_cancel = 取消
vyr_yes = 是
vyr_no = 否
vyr_done = 完成
vyr_save = 保存
vyr_open = 打开
vyr_open_folder = 选择文件夹
vyr_close = 关闭
vyr_delete = 删除

## Standard menu commands
vyr_cut = 剪切
vyr_copy = 复制
vyr_paste = 粘贴
vyr_select_all = 全选
vyr_undo = 撤销
vyr_redo = 重做
vyr_about = 关于
vyr_quit = 退出
vyr_preferences = 偏好设置
vyr_minimize = 最小化
vyr_fullscreen = 进入全屏幕

## Menu titles and commands that name the application
vyr_edit = 编辑
vyr_about_app = 关于 { $app }
vyr_quit_app = 退出 { $app }

## Window management
vyr_window = 窗口
vyr_new_window = 新建窗口
vyr_zoom = 缩放
vyr_bring_all_front = 前置全部窗口

## Settings
vyr_settings_language = 语言
vyr_settings_theme = 外观
vyr_theme_light = 浅色
vyr_theme_dark = 深色
vyr_theme_system = 跟随系统
vyr_toggle_sidebar = 显示/隐藏边栏
vyr_navigation_menu = 导航菜单
vyr_stepper_decrement = 减少
vyr_stepper_increment = 增加
vyr_file = 文件
vyr_view = 视图
vyr_help = 帮助
vyr_menu = 菜单
vyr_services = 服务
vyr_hide = 隐藏
vyr_hide_others = 隐藏其他
vyr_show_all = 全部显示

## Colour picker
vyr_color = 颜色
vyr_color_hue = 色相
vyr_color_shade = 饱和度和亮度
vyr_color_opacity = 不透明度

## Settings and about surfaces
vyr_settings = 设置
vyr_check_for_updates = 检查更新…
vyr_settings_general = 通用
vyr_settings_updates = 更新
vyr_about_version = 版本 { $version }
vyr_about_build = 构建 { $build }
vyr_about_website = 网站
vyr_about_source = 源代码
vyr_about_privacy = 隐私政策
vyr_about_licenses = 许可证
vyr_about_acknowledgements = 致谢
vyr_settings_done = 完成
