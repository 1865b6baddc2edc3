new-messages = { $count ->
    [one] { $name } a un nouveau message.
   *[other] { $name } a { $count } nouveaux messages.
}
