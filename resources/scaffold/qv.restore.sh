#!/bin/bash
# vi: set tabstop=4 shiftwidth=4 noexpandtab :
#------------------------------------------------#
# Модуль qv.restore: выбирает резервную копию для
# восстановления. Если передано datetime: latest,
# возвращает метку самой свежей копии из каталога
# <role_path>/backups/<inventory>/ (копии названы
# метками модуля qv.datetime); иначе возвращает
# переданное значение, не заглядывая на диск.
# . . . . . . . . . . . . . . . . . . . . . . . .
# - name: Выбрать резервную копию
#   qv.restore:
#     role_path: "{{ role_path }}"
#     inventory: name_of_inventory
#     datetime: 20240412_231753
#   register: res_qv_restore
#------------------------------------------------#

# Ansible передаёт путь к файлу с аргументами задачи: каждый
# аргумент становится переменной оболочки с тем же именем.
# shellcheck disable=SC1090
source "$1"
set -euo pipefail

## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##
# Значение в кавычках для строки JSON: обратная косая черта,
# кавычка и управляющие символы экранируются.
json_string() {
	local s=$1 bs=$'\\' q='"' c u hex code
	s=${s//"$bs"/"$bs$bs"}
	s=${s//"$q"/"$bs$q"}
	for ((code = 1; code < 32; code++)); do
		printf -v hex '%02x' "$code"
		printf -v c '%b' "\\x$hex"
		printf -v u '\\u%04x' "$code"
		s=${s//"$c"/"$u"}
	done
	printf '"%s"' "$s"
}

## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##
# Модуль ничего не меняет на хосте.
changed=false

## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##
# Самая свежая копия - первая строка списка "ls -1t". Список
# берётся в переменную целиком: конвейер с head при тысячах
# копий обрывал бы ls сигналом SIGPIPE, и pipefail ронял бы модуль.
# shellcheck disable=SC2154 # role_path и inventory заданы в файле аргументов
if [[ $datetime == latest ]]; then
	cd "$role_path/backups/$inventory"
	listing=$(ls -1t)
	datetime=${listing%%$'\n'*}
fi

## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##
# Подстановки идут в присваиваниях: так сбой (например, не задан
# аргумент inventory) завершает модуль, а не печатает пустое значение.
inventory_json=$(json_string "$inventory")
datetime_json=$(json_string "$datetime")
echo "{ \"changed\": $changed, \"inventory\": $inventory_json, \"datetime\": $datetime_json }"
