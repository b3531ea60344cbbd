# shellcheck shell=bash
# A throw-away sshd on 127.0.0.1 for tests that drive real SSH. Source this
# file, then call sshd_start DIR: it makes a host key and a client key under
# DIR, starts sshd in the foreground mode as a child of the test on a free
# high port and waits until the client key logs in. It sets SSHD_PORT,
# SSHD_USER (the user running the test), SSHD_CLIENT_KEY and SSHD_PID.
# sshd_stop ends exactly that process; call it from an EXIT trap.
# sshd_start DIR CLIENT_KEY lets an existing client key in instead of
# making one, so that one key reaches several servers (one DIR each).

sshd_free_port() {
	python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

sshd_start() {
	local dir=$1 client_key=${2:-} sshd_bin
	sshd_bin=$(command -v sshd || true)
	[[ -n "$sshd_bin" ]] || sshd_bin=/usr/sbin/sshd
	[[ -x "$sshd_bin" ]] || {
		echo "sshd not found (Debian package openssh-server)" >&2
		return 1
	}
	# Privilege separation needs this directory when sshd runs as root.
	if [[ $(id -u) == 0 && ! -d /run/sshd ]]; then
		mkdir -p /run/sshd
		chmod 0755 /run/sshd
	fi
	ssh-keygen -q -t ed25519 -N '' -C tamrosk-test-host -f "$dir/host_key"
	if [[ -z "$client_key" ]]; then
		client_key=$dir/client_key
		ssh-keygen -q -t ed25519 -N '' -C tamrosk-test-client -f "$client_key"
	fi
	cp "$client_key.pub" "$dir/authorized_keys"
	SSHD_USER=$(id -un)
	SSHD_CLIENT_KEY=$client_key

	local attempt
	for attempt in 1 2 3; do
		SSHD_PORT=$(sshd_free_port)
		cat >"$dir/sshd_config" <<-CONF
			Port $SSHD_PORT
			ListenAddress 127.0.0.1
			HostKey $dir/host_key
			PidFile $dir/sshd.pid
			AuthorizedKeysFile $dir/authorized_keys
			StrictModes no
			PermitRootLogin prohibit-password
			PubkeyAuthentication yes
			PasswordAuthentication no
			KbdInteractiveAuthentication no
			UsePAM no
			Subsystem sftp internal-sftp
		CONF
		"$sshd_bin" -D -f "$dir/sshd_config" -E "$dir/sshd.log" &
		SSHD_PID=$!
		local tries
		for ((tries = 0; tries < 50; tries++)); do
			if ssh -F /dev/null -i "$SSHD_CLIENT_KEY" -o BatchMode=yes -o IdentitiesOnly=yes \
				-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
				-p "$SSHD_PORT" "$SSHD_USER@127.0.0.1" true 2>/dev/null; then
				return 0
			fi
			kill -0 "$SSHD_PID" 2>/dev/null || break
			sleep 0.2
		done
		sshd_stop
		echo "sshd did not accept the client key on port $SSHD_PORT (attempt $attempt):" >&2
		cat "$dir/sshd.log" >&2 || true
	done
	return 1
}

sshd_stop() {
	if [[ -n "${SSHD_PID:-}" ]]; then
		kill "$SSHD_PID" 2>/dev/null || true
		wait "$SSHD_PID" 2>/dev/null || true
		SSHD_PID=
	fi
}
