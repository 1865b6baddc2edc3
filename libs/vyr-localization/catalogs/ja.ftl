## Dialog buttons
vyr_ok = OK
vyr_cancel = キャンセル
vyr_yes = はい
vyr_no = いいえ
vyr_done = 完了
vyr_save = 保存
vyr_open = 開く
vyr_open_folder = フォルダを選択
vyr_close = 閉じる
vyr_delete = 削除

## Standard menu commands
vyr_cut = カット
vyr_copy = コピー
vyr_paste = 貼り付け
vyr_select_all = すべてを選択
vyr_undo = 取り消す
vyr_redo = やり直す
vyr_about = バージョン情報
vyr_quit = 終了
vyr_preferences = 環境設定
vyr_minimize = 最小化
vyr_fullscreen = フルスクリーンにする

## Menu titles and commands that name the application
vyr_edit = 編集
vyr_about_app = { $app } について
vyr_quit_app = { $app } を終了

## Window management
vyr_window = ウインドウ
vyr_new_window = 新規ウインドウ
vyr_zoom = 拡大/縮小
vyr_bring_all_front = すべてを手前に移動

## Settings
vyr_settings_language = 言語
vyr_settings_theme = 外観
vyr_theme_light = ライト
vyr_theme_dark = ダーク
vyr_theme_system = システム
vyr_toggle_sidebar = サイドバーの表示/非表示
vyr_navigation_menu = ナビゲーションメニュー
vyr_stepper_decrement = 減らす
vyr_stepper_increment = 増やす
vyr_file = ファイル
vyr_view = 表示
vyr_help = ヘルプ
vyr_menu = メニュー
vyr_services = サービス
vyr_hide = 隠す
vyr_hide_others = ほかを隠す
vyr_show_all = すべてを表示

## Colour picker
vyr_color = カラー
vyr_color_hue = 色相
vyr_color_shade = 彩度と明度
vyr_color_opacity = 不透明度

## Settings and about surfaces
vyr_settings = 設定
vyr_check_for_updates = アップデートを確認…
vyr_settings_general = 一般
vyr_settings_updates = アップデート
vyr_about_version = バージョン { $version }
vyr_about_build = ビルド { $build }
vyr_about_website = Web サイト
vyr_about_source = ソースコード
vyr_about_privacy = プライバシーポリシー
vyr_about_licenses = ライセンス
vyr_about_acknowledgements = 謝辞
vyr_settings_done = 完了
