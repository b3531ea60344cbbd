#!/bin/bash
# vi: set tabstop=4 shiftwidth=4 noexpandtab :
#------------------------------------------------#
# Модуль qv.sethostname: задаёт имя хоста. В отличие
# от стандартного модуля hostname он ещё и правит
# /etc/hosts: старое имя заменяется новым везде, где
# оно стоит полем имени хоста. Если имя уже нужное,
# ничего не меняется.
# . . . . . . . . . . . . . . . . . . . . . . . .
# - name: Задать имя хоста
#   qv.sethostname:
#     name: my-virtual-machine
#------------------------------------------------#

# Ansible передаёт путь к файлу с аргументами задачи: каждый
# аргумент становится переменной оболочки с тем же именем.
# shellcheck disable=SC1090
source "$1"
set -euo pipefail

## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##
changed=false
old_name=$(hostname)

## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##
# /etc/hosts переписывается на месте, в тот же файл: в контейнерах
# он смонтирован поверх, и замена переименованием там невозможна.
# Имена стоят в строке после адреса, через пробелы; комментарии
# (от "#" до конца строки), пустые строки и прочие имена остаются.
# shellcheck disable=SC2154 # name задан в файле аргументов
if [[ $old_name != "$name" ]]; then
	hostnamectl set-hostname "$name"
	perl - "$old_name" "$name" <<'PERL'
use strict;
use warnings;

my ($old, $new) = @ARGV;
my $path = '/etc/hosts';
open(my $fh, '+<', $path) or die "open $path: $!\n";
my @lines = <$fh>;
for my $line (@lines) {
	my ($body, $comment) = $line =~ /^([^#]*)(.*)$/s;
	my ($lead, $address, $names) = $body =~ /^(\s*)(\S+)(.*)$/s or next;
	$names =~ s/(?<=\s)\Q$old\E(?=\s|\z)/$new/g;
	$line = $lead . $address . $names . $comment;
}
seek($fh, 0, 0) or die "seek $path: $!\n";
print {$fh} @lines or die "write $path: $!\n";
truncate($fh, tell($fh)) or die "truncate $path: $!\n";
close($fh) or die "close $path: $!\n";
PERL
	changed=true
fi

## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##
echo "{ \"changed\": $changed }"
