#!/usr/bin/env bash
# Installs the two Debian packages on this machine and follows the office's steps of README.md
# ("Installing the service on Debian 12"): the key, an office authority and a certificate made
# with openssl, starting the service as its unit does, a pass checked with curl, a backup with the
# daily backup's own script and a restore. Units and the desktop entry are verified. Needs root.
# What it installs is purged again; a machine that already has the service is left alone.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$raiz/build}"
dir="$BUILD_DIR/paquetes"
[ "$(id -u)" -eq 0 ] || { echo "prueba_paquetes: hace falta ser root" >&2; exit 1; }
ls "$dir"/agenda-servidor_*.deb "$dir"/agenda-quelmar_*.deb >/dev/null

fallo() { echo "prueba_paquetes: FALLO: $*" >&2; exit 1; }
ya_instalado=0
dpkg-query -W -f='${Status}' agenda-servidor 2>/dev/null | grep -q 'install ok installed' && ya_instalado=1
for d in /var/lib/agenda /var/backups/agenda /etc/agenda; do [ -e "$d" ] && ya_instalado=1; done
if [ "$ya_instalado" -eq 1 ]; then
    # An office's own installation is never touched by a test.
    echo "prueba_paquetes: este equipo ya tiene el servicio instalado; no se prueba aquí"
    exit 0
fi
tmp="$(mktemp -d)"
chmod 711 "$tmp" # the service's user reaches its credential inside
servidor_pid=""
limpiar() {
    [ -n "$servidor_pid" ] && kill "$servidor_pid" 2>/dev/null && wait "$servidor_pid" 2>/dev/null || true
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq agenda-servidor agenda-quelmar >/dev/null 2>&1 || true
    deluser --system agenda >/dev/null 2>&1 || true
    rm -rf /var/lib/agenda /var/backups/agenda /etc/agenda
    rm -rf "$tmp"
}
trap limpiar EXIT

# 1. Install (apt resolves the dependencies the packages declare).
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "$dir"/agenda-servidor_*.deb "$dir"/agenda-quelmar_*.deb >/dev/null
version="$(sed -n 's/^project(AgendaQuelmar VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")"
[ "$(agenda_servidor --version)" = "agenda_servidor $version" ] ||
    [ "$(agenda_servidor --version)" = "$version" ] || fallo "agenda_servidor --version: $(agenda_servidor --version)"
agenda_util --help >/dev/null || fallo "agenda_util no está en el PATH"
[ -x /usr/lib/agenda-quelmar/agenda_quelmar ] && [ -f /usr/lib/agenda-quelmar/data/app.so ] ||
    fallo "falta el programa o data/app.so"
QT_QPA_PLATFORM=offscreen AGENDA_CERRAR_TRAS_MS=1 HOME="$tmp" APPDATA="$tmp" USERPROFILE="$tmp" \
    XDG_DATA_HOME="$tmp" XDG_CONFIG_HOME="$tmp" timeout 60 agenda_quelmar >/dev/null 2>&1 ||
    fallo "el programa instalado no arranca"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/agenda-quelmar.desktop || fallo "entrada de escritorio"
fi
systemd-analyze verify /usr/lib/systemd/system/agenda-servidor.service /usr/lib/systemd/system/agenda-copia.service \
    /usr/lib/systemd/system/agenda-copia.timer || fallo "systemd-analyze verify"
getent passwd agenda >/dev/null || fallo "no existe el usuario agenda"
[ "$(stat -c '%a %U' /var/lib/agenda)" = "700 agenda" ] || fallo "/var/lib/agenda: $(stat -c '%a %U' /var/lib/agenda)"
[ "$(stat -c '%a %U' /var/backups/agenda)" = "700 agenda" ] || fallo "/var/backups/agenda"
[ "$(stat -c '%a %U %G' /etc/agenda)" = "750 root agenda" ] || fallo "/etc/agenda: $(stat -c '%a %U %G' /etc/agenda)"

# 2. The key and the certificate, with the README's commands.
clave="$(openssl rand -hex 20)"
printf '%s' "$clave" > /etc/agenda/clave && chmod 600 /etc/agenda/clave
(
    cd "$tmp"
    openssl req -x509 -newkey rsa:3072 -sha256 -days 3650 -nodes -subj "/CN=Autoridad de la oficina" \
        -keyout autoridad.key -out autoridad.pem 2>/dev/null
    openssl req -newkey rsa:3072 -sha256 -nodes -subj "/CN=localhost" -keyout key.pem -out peticion.csr 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' > extension.cnf
    openssl x509 -req -in peticion.csr -CA autoridad.pem -CAkey autoridad.key -CAcreateserial -days 825 \
        -sha256 -extfile extension.cnf -out cert.pem 2>/dev/null
)
install -m 0644 -o root -g root "$tmp/cert.pem" /etc/agenda/cert.pem.prueba
install -m 0640 -o root -g agenda "$tmp/key.pem" /etc/agenda/key.pem.prueba

# 3. Start it as the unit does: as the user agenda, umask 077, the key as a root-made credential.
arrancar() {
    install -d -m 0700 -o agenda "$tmp/credenciales"
    install -m 0400 -o agenda /etc/agenda/clave "$tmp/credenciales/clave"
    (umask 077; exec runuser -u agenda -- agenda_servidor --direccion 127.0.0.1 --puerto 0 \
        --base /var/lib/agenda/prueba.sqlite --clave-fichero "$tmp/credenciales/clave" \
        --cert /etc/agenda/cert.pem.prueba --key /etc/agenda/key.pem.prueba) > "$tmp/salida" 2>&1 &
    servidor_pid=$!
    for _ in $(seq 150); do
        grep -q escuchando "$tmp/salida" 2>/dev/null && break
        kill -0 "$servidor_pid" 2>/dev/null || break
        sleep 0.1
    done
    puerto="$(sed -n 's|.*escuchando en https://[^:]*:\([0-9]*\).*|\1|p' "$tmp/salida")"
    [ -n "$puerto" ] || fallo "el servicio no arrancó: $(cat "$tmp/salida")"
}
parar() { kill "$servidor_pid"; wait "$servidor_pid" 2>/dev/null || true; servidor_pid=""; }
pase() { # $1: the records to send; prints the reply
    curl -sS --fail-with-body --cacert "$tmp/autoridad.pem" -H 'Content-Type: application/json' \
        --data "{\"clave\":\"$clave\",\"dispositivo\":\"prueba\",\"cursor\":0,\"cambios\":[$1]}" \
        "https://localhost:$puerto/agenda_quelmar/api.php"
}
arrancar
pase '{"id":"cliente-1","tipo":"cliente","datos":"{\"nombre\":\"Ana\"}","mod":1,"borrado":false}' \
    > "$tmp/r1" || fallo "el pase por HTTPS no contestó: $(cat "$tmp/r1")"
grep -q '"ok":true' "$tmp/r1" || fallo "el pase no dio ok: $(cat "$tmp/r1")"
for f in /var/lib/agenda/prueba.sqlite*; do
    [ "$(stat -c '%a %U' "$f")" = "600 agenda" ] || fallo "$f: $(stat -c '%a %U' "$f")"
done

# 4. The daily backup's script, while the service runs; a copy older than 30 days goes.
touch -d '40 days ago' /var/backups/agenda/agenda-2000-01-01-prueba.sqlite
cp /var/backups/agenda/agenda-2000-01-01-prueba.sqlite /var/backups/agenda/agenda-2000-01-01.sqlite
touch -d '40 days ago' /var/backups/agenda/agenda-2000-01-01.sqlite
runuser -u agenda -- env BASE=/var/lib/agenda/prueba.sqlite COPIAS=/var/backups/agenda \
    /usr/lib/agenda-servidor/agenda-copia >/dev/null || fallo "agenda-copia"
copia="/var/backups/agenda/agenda-$(date +%F).sqlite"
[ -f "$copia" ] || fallo "no hay copia"
[ ! -e /var/backups/agenda/agenda-2000-01-01.sqlite ] || fallo "la copia vieja sigue"
[ "$(stat -c '%a %U' "$copia")" = "600 agenda" ] || fallo "$copia: $(stat -c '%a %U' "$copia")"
mv "$copia" /var/backups/agenda/agenda-copia-prueba.sqlite

# 5. A record after the copy, then the restore: stop, put the copy in place, drop -wal/-shm, start.
pase '{"id":"cliente-2","tipo":"cliente","datos":"{\"nombre\":\"Luis\"}","mod":2,"borrado":false}' >/dev/null
parar
install -m 0600 -o agenda -g agenda /var/backups/agenda/agenda-copia-prueba.sqlite /var/lib/agenda/prueba.sqlite
rm -f /var/lib/agenda/prueba.sqlite-wal /var/lib/agenda/prueba.sqlite-shm
arrancar
pase '' > "$tmp/r2" || fallo "el servicio restaurado no contestó"
grep -q 'cliente-1' "$tmp/r2" || fallo "la copia no trae cliente-1: $(cat "$tmp/r2")"
grep -q 'cliente-2' "$tmp/r2" && fallo "la copia trae lo escrito después"
parar
echo "prueba_paquetes: ok (agenda-servidor y agenda-quelmar $version)"
