// El escritor en un hilo: el hilo principal solo habla con el servicio y
// entrega cada desenlace a una cola; este hilo, con su propia conexión al
// fichero del proyecto, los escribe y confirma al menos una vez por segundo.
// Con dos núcleos, las escrituras y las confirmaciones dejan de alargar la
// cadena de llamadas. SQLite en WAL admite un escritor y lectores a la vez:
// durante la ejecución, la conexión del proyecto solo lee.

#include "procesos/escrituraValores.h"

#include "base/errorQuelon.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quelon::procesos {

namespace {

struct Entrega {
    Clave clave;
    Desenlace desenlace;
    bool enLote;
};

// El hilo de escritura cede el paso a los de la cadena de llamadas (este
// programa y el servicio, si es local): escribe con lo que les sobra y no
// retrasa ninguna respuesta.
void cederPrioridad()
{
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

class HiloEscritura : public Escritor {
public:
    HiloEscritura(const QString &ruta, const DefinicionMotor &d)
        : d_(d), hilo_([this, ruta] { trabajar(ruta); })
    {
        std::unique_lock l(m_);
        cambio_.wait(l, [this] { return abierta_ || fallo_; });
    }
    ~HiloEscritura() override
    {
        acabar();
        if (hilo_.joinable())
            hilo_.join();
    }
    // La conexión propia no se pudo abrir: hay que escribir en la del proyecto.
    bool sinConexion()
    {
        std::lock_guard l(m_);
        return !abierta_;
    }

    void aplicar(Clave clave, Desenlace desenlace, bool enLote) override
    {
        // Tras un fallo al guardar no se escribe nada más.
        if (!parado_)
            entregar(Entrega{std::move(clave), std::move(desenlace), enLote});
    }
    bool parado() const override { return parado_; }
    CuentaEscritura terminar() override
    {
        acabar();
        hilo_.join();
        if (fallo_)
            std::rethrow_exception(fallo_);
        return cuenta_;
    }

private:
    // Valores (de claves y salidas) que esperan como mucho en la cola, unos
    // 6 MB: si el disco va más lento que el servicio, las llamadas esperan
    // en vez de crecer la memoria. Por valores y no por entregas: las claves
    // frecuentes, con muchas filas, se escriben despacio y conviene que las
    // llamadas sigan adelantándose.
    static constexpr std::size_t maximoValoresEnCola = 60000;
    static constexpr std::size_t entregasPorAviso = 256;
    // Sin aviso, el hilo mira la cola cada tanto.
    static constexpr int esperaMaxima = 50;

    static std::size_t valores(const Entrega &e)
    {
        return 1 + std::size_t(e.clave.size()) +
               (e.desenlace.escritura ? std::size_t(e.desenlace.escritura->salidas.size()) : 0);
    }

    void entregar(Entrega e)
    {
        std::deque<Entrega> escritas;   // se liberan aquí, fuera del cerrojo
        std::unique_lock l(m_);
        escritas.swap(escritas_);
        cambio_.wait(l, [this] { return valoresEnCola_ < maximoValoresEnCola || fallo_; });
        if (fallo_)
            std::rethrow_exception(fallo_);
        valoresEnCola_ += valores(e);
        cola_.push_back(std::move(e));
        // Se despierta al hilo por tandas y no por cada clave: cada aviso es
        // una llamada al sistema en la cadena de llamadas al servicio.
        if (cola_.size() == entregasPorAviso)
            cambio_.notify_all();
    }
    void acabar()
    {
        std::lock_guard l(m_);
        fin_ = true;
        cambio_.notify_all();
    }

    void trabajar(const QString &ruta)
    {
        cederPrioridad();
        try {
            MotorBD motor(QStringLiteral("escritura-%1").arg(quintptr(this), 0, 16));
            motor.abrir(ruta);
            EscrituraValores escritura(motor, d_);
            {
                std::lock_guard l(m_);
                abierta_ = true;
                cambio_.notify_all();
            }
            for (bool ultima = false; !ultima;) {
                std::deque<Entrega> tomadas;
                {
                    std::unique_lock l(m_);
                    cambio_.wait_for(l, std::chrono::milliseconds(std::min(escritura.restoPlazo(), esperaMaxima)),
                                     [this] { return !cola_.empty() || fin_; });
                    tomadas.swap(cola_);
                    valoresEnCola_ = 0;
                    // Tras fin_ nadie entrega más: lo tomado es lo último.
                    ultima = fin_;
                    cambio_.notify_all();
                }
                for (Entrega &e : tomadas)
                    escritura.aplicar(e.clave, e.desenlace, e.enLote);
                devolver(std::move(tomadas));
                escritura.confirmarSiToca();
                parado_ = escritura.parado();
            }
            cuenta_ = escritura.terminar();
        } catch (...) {
            std::lock_guard l(m_);
            fallo_ = std::current_exception();
            cambio_.notify_all();
        }
    }

    // Lo escrito vuelve al hilo principal para liberarlo allí: liberar en
    // este hilo la memoria que pidió el otro obliga a los dos a turnarse en
    // el mismo cerrojo de malloc en cada clave.
    void devolver(std::deque<Entrega> escritas)
    {
        std::lock_guard l(m_);
        if (escritas_.empty())
            escritas_.swap(escritas);
    }

    const DefinicionMotor &d_;
    std::mutex m_;
    std::condition_variable cambio_;
    std::deque<Entrega> cola_;
    std::size_t valoresEnCola_ = 0;
    std::deque<Entrega> escritas_;
    bool abierta_ = false, fin_ = false;
    std::atomic<bool> parado_ = false;
    std::exception_ptr fallo_;
    CuentaEscritura cuenta_;
    std::thread hilo_;   // el último: arranca con todo lo demás ya construido
};

// La escritura en la conexión del proyecto, confirmando al paso.
class EscrituraAlPaso : public EscrituraValores {
public:
    using EscrituraValores::EscrituraValores;
    void aplicar(Clave clave, Desenlace desenlace, bool enLote) override
    {
        EscrituraValores::aplicar(std::move(clave), std::move(desenlace), enLote);
        confirmarSiToca();
    }
};

} // namespace

std::unique_ptr<Escritor> crearEscritor(TDataQuelon &datos, const DefinicionMotor &d)
{
    MotorBD &motor = datos.motor();
    // Con una transacción abierta en la conexión del proyecto (también la de
    // una consulta a medias), la otra esperaría por ella o la del proyecto
    // seguiría viendo los datos de antes al acabar.
    const bool cabeOtra = !motor.transaccionAbierta() && !motor.soloLectura() &&
                          motor.valor(QStringLiteral("PRAGMA journal_mode")).toString() == QLatin1String("wal");
    if (cabeOtra) {
        auto hilo = std::make_unique<HiloEscritura>(motor.ruta(), d);
        if (!hilo->sinConexion())
            return hilo;
    }
    return std::make_unique<EscrituraAlPaso>(motor, d);
}

} // namespace quelon::procesos
